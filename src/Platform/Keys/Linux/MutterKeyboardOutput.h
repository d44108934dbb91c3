#pragma once

#include "Platform/Keys/KeyboardOutput.h"
#include "Platform/Keys/TypedKeyPress.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ferlune {

// Posts keys through a remote-desktop session of mutter (GNOME's compositor) on the session bus, where /dev/uinput
// cannot be written: mutter accepts such a session from a client of the user's own bus without asking. Keys are
// evdev codes there too, typed as a user would (TypedKeyPress) from the keys held on the real keyboards.
//
// The session is opened at once and nothing waits for mutter: keys posted before it has started wait for it, and
// every call is sent without waiting for its answer (the bus keeps them in order). A session mutter closes is
// opened again at the next key. Main thread (the bus answers there).
class MutterKeyboardOutput final : public QObject, public KeyboardOutput {
    Q_OBJECT

public:
    static constexpr const char* service = "org.gnome.Mutter.RemoteDesktop";
    // Keys kept while the session opens, at most; a burst beyond that is a stuck program, not a user.
    static constexpr std::size_t maxWaitingKeys = 64;

    explicit MutterKeyboardOutput(QDBusConnection bus = QDBusConnection::sessionBus());
    ~MutterKeyboardOutput() override;

    MutterKeyboardOutput(const MutterKeyboardOutput&) = delete;
    MutterKeyboardOutput& operator=(const MutterKeyboardOutput&) = delete;

    bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) override;

    // The session has started and takes keys.
    bool isReady() const { return state_ == State::started; }
    // Why no session could be had; none while one is open or opening.
    const std::optional<std::string>& problem() const { return problem_; }

private Q_SLOTS:
    // mutter closed the session (the screen was locked, the user ended sharing ...).
    void sessionClosed();

private:
    enum class State { closed, opening, started };

    void open();
    void started();
    void failed(const QString& why);
    void send(int code, bool press);

    QDBusConnection bus_;
    State state_ = State::closed;
    QString session_;
    std::vector<std::pair<int, bool>> waiting_;
    std::optional<std::string> problem_;
    TypedKeyPress typing_;
};

} // namespace ferlune
