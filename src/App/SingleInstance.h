#pragma once

#include "GestureCore/FileDescriptor.h"
#include "Platform/Concurrency/Executor.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

class QSocketNotifier;

namespace ferlune {

// One running copy per user. A lock file in a folder private to the user decides which copy runs; only the copy
// that holds the lock listens on the socket beside it, so no later copy can take the socket over. A second copy
// asks the running one to open the settings window and ends; it waits (up to about 4 s) only when the running
// copy does not answer, because it is quitting or hung, and runs itself if the lock comes free meanwhile.
class SingleInstance {
public:
    enum class Outcome {
        // This copy holds the lock: it runs.
        first,
        // The running copy answered and opens its settings window: end now.
        handedOver,
        // The running copy stayed but did not answer: end now.
        gaveWay,
    };

    // The wait for a copy that does not answer: at most this many pauses of pauseSeconds.
    static constexpr int maxPauses = 20;
    static constexpr double pauseSeconds = 0.2;
    static constexpr const char* openSettingsRequest = "open-settings\n";
    static constexpr const char* acknowledgement = "ok\n";
    // A later copy sends its request at once: a connection silent this long is closed.
    static constexpr double idleSeconds = 2.0;
    // Connections held open at most; the oldest goes to make room for a new one, so that a crowd of silent
    // connections neither exhausts the descriptors nor keeps a later copy from being answered.
    static constexpr std::size_t maxConnections = 32;
    // A request is one short line; a longer one is not ours.
    static constexpr std::size_t maxRequestBytes = 256;

    // `folder` holds the lock and the socket; RuntimeFolder::prepare makes it ready.
    explicit SingleInstance(std::filesystem::path folder, double answerTimeout = 1.0);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The program's runtime folder.
    static std::filesystem::path defaultFolder();

    // Before any Qt object exists. `pause` waits the given seconds (a test passes its own).
    Outcome claim(const std::function<void(double)>& pause);
    // Once the application object exists, after claim() gave `first`: answers later copies on a plain Unix socket
    // watched by the Qt event loop. `openSettings` runs on the main thread for each request; `main` times out
    // silent connections. False when the socket cannot be served.
    bool listen(Executor& main, std::function<void()> openSettings);
    // Closes the socket and every connection; before the application object goes.
    void stopListening();
    // Connections open now, for tests.
    std::size_t connectionCount() const { return connections_.size(); }

    bool holdsLock() const { return lock_.valid(); }
    std::filesystem::path socketPath() const { return folder_ / "socket"; }
    // Why claim() could not use the folder, when it could not; the copy then runs unguarded.
    const std::string& problem() const { return problem_; }

private:
    bool prepareFolder();
    bool tryLock();
    bool askRunningCopy() const;
    struct Connection;
    void acceptWaiting();
    void readFrom(std::list<Connection>::iterator connection);
    void drop(std::list<Connection>::iterator connection);

    std::filesystem::path folder_;
    double answerTimeout_;
    FileDescriptor lockFile_;
    FileDescriptor lock_;
    std::string problem_;
    FileDescriptor server_;
    std::unique_ptr<QSocketNotifier> serverNotifier_;
    Executor* main_ = nullptr;
    std::function<void()> openSettings_;
    // Oldest first.
    std::list<Connection> connections_;
    // Delayed work does nothing once the object is going.
    Lifetime lifetime_;
};

} // namespace ferlune
