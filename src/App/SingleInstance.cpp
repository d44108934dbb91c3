#include "SingleInstance.h"

#include "RuntimeFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ferlune {

SingleInstance::SingleInstance(std::filesystem::path folder, double answerTimeout)
    : folder_(std::move(folder)), answerTimeout_(answerTimeout) {}

SingleInstance::~SingleInstance() = default;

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
        result = ::flock(lockFile_.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        lock_ = std::move(lockFile_);
        return true;
    }
    return false;
}

bool SingleInstance::askRunningCopy() const {
    const std::string path = socketPath().string();
    sockaddr_un address{};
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

bool SingleInstance::listen(std::function<void()> openSettings) {
    if (!lock_) {
        return false;
    }
    const QString path = QString::fromStdString(socketPath().string());
    // The lock is ours, so whatever socket is left there belongs to a copy that is gone.
    QLocalServer::removeServer(path);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        problem_ = "cannot listen on " + path.toStdString() + ": " + server_->errorString().toStdString();
        server_.reset();
        return false;
    }
    QLocalServer* server = server_.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, openSettings] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Only this user's own processes are answered.
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) !=
                    0 ||
                peer.uid != ::geteuid()) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, openSettings] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 256) {
                        socket->abort();
                    }
                    return;
                }
                const QByteArray line = socket->readLine(256);
                if (line == openSettingsRequest) {
                    socket->write(acknowledgement);
                    socket->flush();
                    if (openSettings) {
                        openSettings();
                    }
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

} // namespace ferlune
