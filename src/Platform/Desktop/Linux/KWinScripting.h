#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QThread;
class QTemporaryFile;

namespace ferlune {

// Runs scripts of ours inside KWin: each is written to a private file and loaded over the session bus
// (org.kde.kwin.Scripting: loadScript, then start), and answers by calling back over the bus. The answers are
// taken on a thread of this object's own, so a caller off the main thread may wait for one while the main thread
// is busy. Every script starts with a small prelude, `ferlune`, that hides the two forms of KWin's script API
// (Plasma 5.27: activeClient, clientList, desktops as numbers; Plasma 6: activeWindow, windowList, desktops as
// objects). Any thread.
class KWinScripting : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ferlune.KWinScript")
public:
    using Reply = std::function<void(std::optional<std::string>)>;

    static constexpr double replyTimeout = 2.0;
    static constexpr const char* objectPath = "/org/ferlune/KWinScript";

    // None when KWin's script loader is not on the session bus or this object cannot be put there.
    static std::unique_ptr<KWinScripting> create();
    ~KWinScripting() override;

    // Loads and runs `body` once; `reply` is called on the answering thread with what the script passed to
    // `ferlune.done(text)`, or none when it said nothing within replyTimeout (or could not be loaded).
    void run(const std::string& body, Reply reply);
    // The same, waiting for the answer: never on the main thread or the answering thread.
    std::optional<std::string> runAndWait(const std::string& body);
    // Loads `body` to run for as long as the program does; each `ferlune.report(text)` it makes reaches `report` on
    // the answering thread. One watcher at a time.
    void watch(const std::string& body, std::function<void(const std::string&)> report);

    // The whole text of a script: the prelude for this connection and `token`, then `body`.
    static std::string scriptText(const std::string& service, const std::string& token, const std::string& body);

public Q_SLOTS:
    // Called by the scripts over the bus.
    Q_SCRIPTABLE void done(const QString& token, const QString& text);
    Q_SCRIPTABLE void report(const QString& text);

private:
    KWinScripting();
    struct Pending {
        Reply reply;
        std::shared_ptr<QTemporaryFile> file;
        std::string plugin;
    };
    std::optional<std::string> load(const std::string& token, const std::string& body,
                                    std::shared_ptr<QTemporaryFile>& file);
    void finish(const std::string& token, std::optional<std::string> text);

    std::unique_ptr<QThread> thread_;
    std::string service_;
    std::mutex mutex_;
    std::map<std::string, Pending> pending_;
    std::function<void(const std::string&)> report_;
    std::shared_ptr<QTemporaryFile> watcherFile_;
    std::string watcherPlugin_;
    unsigned long next_ = 0;
};

} // namespace ferlune
