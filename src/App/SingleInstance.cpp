/*
 * Keeps one running copy per user through a lock file and a Unix socket in a private folder.
 * claim() runs first. It takes the lock, or it asks the lock holder over the socket to open its
 * settings and waits for the acknowledgement line, retrying the lock between pauses. listen() is
 * called only after the lock is held. It serves a non-blocking socket watched by a QSocketNotifier
 * and keeps a bounded list of Connection records, each with its own notifier and idle timer. Each
 * connection reads one line, answers, is dropped, and may then trigger openSettings_.
 */
#include "SingleInstance.h"

#include "RuntimeFolder.h"

#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ferlune {

// One accepted client: `received` collects bytes until the first newline, and `idle` closes it
// after idleSeconds; std::list keeps each iterator valid while other connections are erased, which
// the notifier lambdas rely on.
struct SingleInstance::Connection {
    FileDescriptor fd;
    std::unique_ptr<QSocketNotifier> notifier;
    std::string received;
    DelayedTask idle;
};

SingleInstance::SingleInstance(std::filesystem::path folder, double answerTimeout)
    : folder_(std::move(folder)), answerTimeout_(answerTimeout) {}

SingleInstance::~SingleInstance() {
    // Ending the lifetime first means an idle task firing during teardown no longer touches
    // connections_.
    lifetime_.end();
    stopListening();
}

void SingleInstance::stopListening() {
    for (Connection& connection : connections_) {
        connection.idle.cancel();
    }
    connections_.clear();
    serverNotifier_.reset();
    if (server_) {
        // Only the copy holding the lock ever listens, so the socket at the path is this one's.
        ::unlink(socketPath().c_str());
        server_ = FileDescriptor();
    }
}

std::filesystem::path SingleInstance::defaultFolder() {
    return RuntimeFolder::path();
}

bool SingleInstance::prepareFolder() {
    if (auto problem = RuntimeFolder::prepare(folder_)) {
        problem_ = std::move(*problem);
        return false;
    }
    return true;
}

// The opened descriptor stays in lockFile_ across calls, so claim's retries reuse it; on success
// it moves into lock_, and if opening fails problem_ is set and lockFile_ stays empty.
bool SingleInstance::tryLock() {
    if (!lockFile_) {
        const std::filesystem::path file = folder_ / "lock";
        lockFile_ = FileDescriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lockFile_) {
            problem_ = "cannot open " + file.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    // The kernel drops the lock with the process, however it ends: a copy killed outright leaves nothing stale.
    int result;
    do {
        // Only EINTR is retried; any other failure, such as another copy holding the lock, returns
        // false at once.
        result = ::flock(lockFile_.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        lock_ = std::move(lockFile_);
        return true;
    }
    return false;
}

// True only when the bytes up to and including the first newline are exactly the acknowledgement;
// any refusal, send error, timeout or closed socket gives false.
bool SingleInstance::askRunningCopy() const {
    const std::string path = socketPath().string();
    sockaddr_un address{};
    // sun_path must also hold the terminating NUL, so a 108-byte sun_path fits at most 107
    // characters.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    const std::size_t length = std::strlen(openSettingsRequest);
    if (::send(fd.get(), openSettingsRequest, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
        return false;
    }
    // Time left is recomputed before each poll, so interrupted or partial reads never stretch the
    // total wait past answerTimeout_.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(answerTimeout_);
    std::string answer;
    while (answer.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd waiting{fd.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[16];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer == acknowledgement;
}

SingleInstance::Outcome SingleInstance::claim(const std::function<void(double)>& pause) {
    if (!prepareFolder()) {
        return Outcome::first;
    }
    if (tryLock()) {
        return Outcome::first;
    }
    // After a failed tryLock, an empty lockFile_ means open failed; a valid one means another copy
    // holds the lock.
    if (!lockFile_) {
        return Outcome::first;
    }
    if (askRunningCopy()) {
        return Outcome::handedOver;
    }
    for (int i = 0; i < maxPauses; ++i) {
        pause(pauseSeconds);
        if (tryLock()) {
            return Outcome::first;
        }
    }
    return askRunningCopy() ? Outcome::handedOver : Outcome::gaveWay;
}

bool SingleInstance::listen(Executor& main, std::function<void()> openSettings) {
    if (!lock_) {
        return false;
    }
    const std::string path = socketPath().string();
    // Resetting server_ on failure means stopListening never unlinks a path this object did not
    // bind.
    const auto fail = [this, &path](const char* what) {
        problem_ = std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
        server_ = FileDescriptor();
        return false;
    };
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return fail("listen on");
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The lock is ours, so whatever socket is left there belongs to a copy that is gone.
    ::unlink(path.c_str());
    server_ = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!server_) {
        return fail("make a socket for");
    }
    if (::bind(server_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return fail("listen on");
    }
    // The folder is private already; the socket is the user's alone as well.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(server_.get(), 16) != 0) {
        return fail("listen on");
    }
    main_ = &main;
    openSettings_ = std::move(openSettings);
    serverNotifier_ = std::make_unique<QSocketNotifier>(server_.get(), QSocketNotifier::Read);
    // Accepting happens on the thread that runs the Qt event loop, and `this` must outlive
    // serverNotifier_, which stopListening resets.
    QObject::connect(serverNotifier_.get(), &QSocketNotifier::activated, serverNotifier_.get(),
                     [this] { acceptWaiting(); });
    return true;
}

void SingleInstance::acceptWaiting() {
    for (;;) {
        // The socket is non-blocking, so the loop drains every pending connection and ends when
        // accept4 fails.
        FileDescriptor fd(::accept4(server_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            // EAGAIN: none left. Anything else (out of descriptors, say) is tried again at the next connection.
            return;
        }
        // Only this user's own processes are answered.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            continue;
        }
        // Dropping the front, the oldest, first keeps the count at or below maxConnections.
        if (connections_.size() >= maxConnections) {
            drop(connections_.begin());
        }
        connections_.push_back(Connection{.fd = std::move(fd), .notifier = {}, .received = {}, .idle = {}});
        const auto connection = std::prev(connections_.end());
        connection->notifier = std::make_unique<QSocketNotifier>(connection->fd.get(), QSocketNotifier::Read);
        QObject::connect(connection->notifier.get(), &QSocketNotifier::activated, connection->notifier.get(),
                         [this, connection] { readFrom(connection); });
        // The task looks the connection up by descriptor number instead of holding the iterator,
        // which would dangle once drop erased it.
        const int id = connection->fd.get();
        connection->idle = main_->postAfter(idleSeconds, lifetime_, [this, id] {
            const auto found = std::find_if(connections_.begin(), connections_.end(),
                                            [id](const Connection& c) { return c.fd.get() == id; });
            if (found != connections_.end()) {
                drop(found);
            }
        });
    }
}

// One recv per activation. A request split as "open-" and then "settings\n" is matched on the
// second read. Without a newline, more than maxRequestBytes of data closes the connection.
void SingleInstance::readFrom(std::list<Connection>::iterator connection) {
    char buffer[maxRequestBytes];
    const ssize_t n = ::recv(connection->fd.get(), buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (n <= 0) {
        drop(connection);
        return;
    }
    connection->received.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = connection->received.find('\n');
    if (end == std::string::npos) {
        if (connection->received.size() > maxRequestBytes) {
            drop(connection);
        }
        return;
    }
    // The comparison includes the newline; bytes after the first newline are ignored.
    const bool asked = connection->received.substr(0, end + 1) == openSettingsRequest;
    if (asked) {
        const std::size_t length = std::strlen(acknowledgement);
        // The socket's buffer is empty: the short answer goes at once or the asking copy is gone.
        [[maybe_unused]] const ssize_t sent =
            ::send(connection->fd.get(), acknowledgement, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // The connection is dropped before the callback runs, so nothing uses the iterator afterwards.
    drop(connection);
    if (asked && openSettings_) {
        openSettings_();
    }
}

void SingleInstance::drop(std::list<Connection>::iterator connection) {
    connection->idle.cancel();
    // The notifier is deleted later: this may run inside its own activation.
    connection->notifier->setEnabled(false);
    // release() hands ownership to Qt's deferred deletion, so erasing the record does not delete a
    // notifier whose signal may still be on the stack.
    connection->notifier.release()->deleteLater();
    connections_.erase(connection);
}

} // namespace ferlune
