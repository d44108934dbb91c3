#include "MutterKeyboardOutput.h"

#include "EvdevKeyboardState.h"
#include "Platform/Keys/VirtualKeyCodes.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace ferlune {
namespace {

const QString remoteDesktopPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString remoteDesktopInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

} // namespace

MutterKeyboardOutput::MutterKeyboardOutput(QDBusConnection bus) : bus_(std::move(bus)) {
    open();
}

MutterKeyboardOutput::~MutterKeyboardOutput() {
    if (!session_.isEmpty()) {
        // Keys still held by the session are released by mutter when it stops.
        bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(service), session_, sessionInterface,
                                                 QStringLiteral("Stop")));
    }
}

void MutterKeyboardOutput::open() {
    if (state_ != State::closed || !bus_.isConnected()) {
        if (!bus_.isConnected()) {
            problem_ = "no session bus";
        }
        return;
    }
    state_ = State::opening;
    const QDBusMessage create = QDBusMessage::createMethodCall(QString::fromLatin1(service), remoteDesktopPath,
                                                               remoteDesktopInterface, QStringLiteral("CreateSession"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(create), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            failed(reply.error().message());
            return;
        }
        session_ = reply.value().path();
        bus_.connect(QString::fromLatin1(service), session_, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(sessionClosed()));
        const QDBusMessage start = QDBusMessage::createMethodCall(QString::fromLatin1(service), session_,
                                                                  sessionInterface, QStringLiteral("Start"));
        auto* starting = new QDBusPendingCallWatcher(bus_.asyncCall(start), this);
        connect(starting, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* startCall) {
            startCall->deleteLater();
            const QDBusPendingReply<> startReply = *startCall;
            if (startReply.isError()) {
                failed(startReply.error().message());
            } else {
                started();
            }
        });
    });
}

void MutterKeyboardOutput::started() {
    state_ = State::started;
    problem_.reset();
    for (const auto& [code, press] : std::exchange(waiting_, {})) {
        send(code, press);
    }
}

void MutterKeyboardOutput::failed(const QString& why) {
    state_ = State::closed;
    session_.clear();
    waiting_.clear();
    problem_ = "mutter's remote desktop refused a session: " + why.toStdString();
}

void MutterKeyboardOutput::sessionClosed() {
    state_ = State::closed;
    session_.clear();
}

void MutterKeyboardOutput::send(int code, bool press) {
    if (state_ != State::started) {
        if (waiting_.size() < maxWaitingKeys) {
            waiting_.emplace_back(code, press);
        }
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(QString::fromLatin1(service), session_, sessionInterface,
                                                         QStringLiteral("NotifyKeyboardKeycode"));
    notify << static_cast<quint32>(code) << press;
    bus_.send(notify);
}

bool MutterKeyboardOutput::postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) {
    const auto evdev = VirtualKeyCodes::toEvdev(keyCode);
    if (!evdev) {
        return false;
    }
    if (state_ == State::closed) {
        open();
    }
    if (state_ == State::closed) {
        return false;
    }
    const EvdevKeyboardState::Keys held = down ? EvdevKeyboardState::held() : EvdevKeyboardState::Keys{};
    typing_.post(
        *evdev, flags, down,
        [&held](int code) { return code >= 0 && static_cast<std::size_t>(code) < held.size() && held.test(code); },
        [this](int code, bool press) { send(code, press); });
    return true;
}

} // namespace ferlune
