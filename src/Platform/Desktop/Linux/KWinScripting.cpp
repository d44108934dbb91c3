#include "KWinScripting.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <condition_variable>

namespace ferlune {

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

QDBusMessage scriptingCall(const char* method) {
    return QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, QString::fromLatin1(method));
}

// A JavaScript string literal of `text`.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string KWinScripting::scriptText(const std::string& service, const std::string& token, const std::string& body) {
    const std::string call =
        "callDBus(" + literal(service) + ", " + literal(objectPath) + ", \"org.ferlune.KWinScript\", ";
    return "var ferlune = (function () {\n"
           "    var six = typeof workspace.activeWindow !== \"undefined\";\n"
           "    return {\n"
           "        six: six,\n"
           "        active: function () { return six ? workspace.activeWindow : workspace.activeClient; },\n"
           "        windows: function () { return six ? workspace.windowList() : workspace.clientList(); },\n"
           "        find: function (id) {\n"
           "            var list = this.windows();\n"
           "            for (var i = 0; i < list.length; ++i) {\n"
           "                if (String(list[i].internalId) === id) { return list[i]; }\n"
           "            }\n"
           "            return null;\n"
           "        },\n"
           "        done: function (text) { " +
           call + "\"done\", " + literal(token) +
           ", String(text)); },\n"
           "        report: function (text) { " +
           call +
           "\"report\", String(text)); }\n"
           "    };\n"
           "})();\n"
           "try {\n" +
           body +
           "\n} catch (e) {\n"
           "    ferlune.done(\"error: \" + e);\n"
           "}\n";
}

std::unique_ptr<KWinScripting> KWinScripting::create() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return nullptr;
    }
    const auto registered = bus.interface()->isServiceRegistered(kwinService);
    if (!registered.isValid() || !registered.value()) {
        return nullptr;
    }
    std::unique_ptr<KWinScripting> scripting(new KWinScripting);
    if (!bus.registerObject(QString::fromLatin1(objectPath), scripting.get(), QDBusConnection::ExportScriptableSlots)) {
        return nullptr;
    }
    return scripting;
}

KWinScripting::KWinScripting() : thread_(std::make_unique<QThread>()) {
    service_ = QDBusConnection::sessionBus().baseService().toStdString();
    thread_->setObjectName(QStringLiteral("ferlune-kwin"));
    thread_->start();
    moveToThread(thread_.get());
}

KWinScripting::~KWinScripting() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(objectPath));
    thread_->quit();
    thread_->wait();
    if (!watcherPlugin_.empty()) {
        QDBusMessage unload = scriptingCall("unloadScript");
        unload << QString::fromStdString(watcherPlugin_);
        bus.asyncCall(unload);
    }
    std::map<std::string, Pending> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(pending_);
    }
    for (auto& [token, pending] : left) {
        pending.reply(std::nullopt);
    }
}

std::optional<std::string> KWinScripting::load(const std::string& token, const std::string& body,
                                               std::shared_ptr<QTemporaryFile>& file) {
    file = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/ferlune-kwin-XXXXXX.js"));
    if (!file->open()) {
        return std::nullopt;
    }
    const std::string text = scriptText(service_, token, body);
    file->write(text.data(), static_cast<qint64>(text.size()));
    file->flush();
    const std::string plugin = "ferlune-" + std::to_string(::getpid()) + "-" + token;
    QDBusMessage load = scriptingCall("loadScript");
    load << file->fileName() << QString::fromStdString(plugin);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // KWin answers these at once; the bus is local.
    const QDBusMessage loaded = bus.call(load, QDBus::Block, 1000);
    if (loaded.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    bus.call(scriptingCall("start"), QDBus::Block, 1000);
    return plugin;
}

void KWinScripting::run(const std::string& body, Reply reply) {
    std::string token;
    {
        std::lock_guard lock(mutex_);
        token = std::to_string(++next_);
        pending_[token] = Pending{std::move(reply), nullptr, {}};
    }
    // Loaded on the answering thread, so that no caller waits for KWin; its answer comes after this has returned.
    QMetaObject::invokeMethod(this, [this, token, body] {
        std::shared_ptr<QTemporaryFile> file;
        const auto plugin = load(token, body, file);
        {
            std::lock_guard lock(mutex_);
            const auto found = pending_.find(token);
            if (found != pending_.end()) {
                found->second.file = file;
                found->second.plugin = plugin.value_or("");
            }
        }
        if (!plugin) {
            finish(token, std::nullopt);
            return;
        }
        QTimer::singleShot(static_cast<int>(replyTimeout * 1000), this, [this, token] { finish(token, std::nullopt); });
    });
}

std::optional<std::string> KWinScripting::runAndWait(const std::string& body) {
    std::mutex m;
    std::condition_variable answered;
    bool came = false;
    std::optional<std::string> text;
    run(body, [&](std::optional<std::string> said) {
        std::lock_guard lock(m);
        text = std::move(said);
        came = true;
        answered.notify_one();
    });
    std::unique_lock lock(m);
    answered.wait(lock, [&] { return came; });
    return text;
}

void KWinScripting::watch(const std::string& body, std::function<void(const std::string&)> report) {
    {
        std::lock_guard lock(mutex_);
        report_ = std::move(report);
    }
    QMetaObject::invokeMethod(this, [this, body] {
        const auto plugin = load("watch", body, watcherFile_);
        std::lock_guard lock(mutex_);
        watcherPlugin_ = plugin.value_or("");
    });
}

void KWinScripting::done(const QString& token, const QString& text) {
    finish(token.toStdString(), text.toStdString());
}

void KWinScripting::report(const QString& text) {
    std::function<void(const std::string&)> report;
    {
        std::lock_guard lock(mutex_);
        report = report_;
    }
    if (report) {
        report(text.toStdString());
    }
}

void KWinScripting::finish(const std::string& token, std::optional<std::string> text) {
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        const auto found = pending_.find(token);
        if (found == pending_.end()) {
            return;
        }
        pending = std::move(found->second);
        pending_.erase(found);
    }
    if (!pending.plugin.empty()) {
        QDBusMessage unload = scriptingCall("unloadScript");
        unload << QString::fromStdString(pending.plugin);
        QDBusConnection::sessionBus().asyncCall(unload);
    }
    pending.reply(std::move(text));
}

} // namespace ferlune
