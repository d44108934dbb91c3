#include "ProblemList.h"

#include "Coordinator.h"
#include "PermissionMonitor.h"
#include "SessionLimits.h"
#include "SettingsStore.h"

// After the project's headers: Qt's keyword macros ("slots") would otherwise rewrite names in them.
#include <QCoreApplication>

namespace ferlune {

namespace {

std::string text(const char* english) {
    return QCoreApplication::translate("ProblemList", english).toStdString();
}

std::string touchText(TouchInput::Status status) {
    switch (status) {
    case TouchInput::Status::unavailable:
    case TouchInput::Status::invalidData:
        return text("Ferlune cannot read the trackpad on this system. The trackpad works normally.");
    case TouchInput::Status::noTrackpad:
        return text("No built-in trackpad found (lid closed?).");
    case TouchInput::Status::notStarted:
    case TouchInput::Status::running:
        break;
    }
    return text("Starting…");
}

} // namespace

std::optional<Problem> ProblemList::soundServerProblem(SoundServerState state) {
    if (state == SoundServerState::ready) {
        return std::nullopt;
    }
    const SoundServerWords& words = wordsOf(state);
    const auto said = [](std::string_view english) {
        return QCoreApplication::translate("SoundServerState", std::string(english).c_str()).toStdString();
    };
    return Problem{.symbol = std::string(words.symbol), .text = said(words.text), .detail = said(words.detail)};
}

void ProblemList::report(ProblemSource source, std::optional<Problem> problem) {
    if (problem) {
        bySource_[source] = std::move(*problem);
    } else if (bySource_.erase(source) == 0) {
        return;
    }
    std::vector<Problem> list;
    list.reserve(bySource_.size());
    for (const auto& [from, shown] : bySource_) {
        list.push_back(shown);
    }
    list_.set(std::move(list));
}

void ProblemList::watch(Coordinator& coordinator, PermissionMonitor& permission, SettingsStore& store) {
    const auto edges = [this, &coordinator, &permission] {
        const bool trusted = permission.trusted.value();
        std::optional<Problem> access;
        const AccessGaps& gaps = permission.gaps.value();
        if (!trusted) {
            // The session is no permission of the trackpad's: nothing the user grants gives an X server its
            // extensions or a console a desktop.
            const bool noSession = gaps.noSession && !gaps.trackpadUnreadable;
            const bool x11 = (gaps.noXTest || gaps.noXInput2) && !gaps.trackpadUnreadable;
            access = Problem{
                .symbol = "hand.raised.fill",
                .text = noSession ? text("Ferlune needs a desktop session")
                        : x11     ? text("Ferlune needs an X11 session")
                                  : text("Ferlune needs access to the trackpad"),
                .detail = noSession ? text("It runs in an X11 or Wayland session: start it from your desktop.")
                          : x11     ? text("It watches and holds the pointer and presses the media keys through X11. "
                                               "Choose an X11 session on the login screen.")
                                    : text("It reads where your fingers are on the trackpad to change the volume and "
                                               "brightness for you and to keep the pointer still while you slide."),
                // Linux has no trust prompt to raise: the help window explains what to do; the problem goes by
                // itself when the permission poll sees the access.
                .actionTitle = text("Open Setup Help"),
                .action = [&permission] { permission.openSettings(); },
                .warning = false,
            };
        }
        std::optional<Problem> session;
        if (gaps.wayland) {
            std::string detail = SessionLimits::working(gaps);
            for (const std::string& line : SessionLimits::missing(gaps)) {
                detail += "\n" + line;
            }
            session = Problem{
                .symbol = "info.circle",
                .text = text("Some actions need an X11 session"),
                .detail = std::move(detail),
                .actionTitle = gaps.helpCanFix() && trusted ? text("Open Setup Help") : std::string(),
                .action = gaps.helpCanFix() && trusted
                              ? std::function<void()>([&permission] { permission.openSettings(); })
                              : std::function<void()>(),
                .warning = false,
            };
        }
        report(ProblemSource::session, std::move(session));
        report(ProblemSource::permission, std::move(access));
        const TouchInput::Status touch = coordinator.touchStatus.value();
        report(ProblemSource::touch, touch == TouchInput::Status::running
                                         ? std::nullopt
                                         : std::optional<Problem>(Problem{.symbol = "exclamationmark.triangle.fill",
                                                                          .text = touchText(touch)}));
        report(ProblemSource::pointerWatch,
               trusted && !coordinator.tapInstalled.value()
                   ? std::optional<Problem>(Problem{.symbol = "hourglass",
                                                    .text = text("Ferlune is waiting for the X server to let it watch "
                                                                 "the pointer. Edges stay off until then.")})
                   : std::nullopt);
    };
    const auto copy = [this, &coordinator] {
        const std::optional<std::string>& why = coordinator.touchCopyProblem.value();
        report(ProblemSource::touchCopy,
               why ? std::optional<Problem>(Problem{
                         .symbol = "exclamationmark.triangle.fill",
                         .text = text("The pointer moves during a slide and a corner double tap also clicks: ") + *why,
                         .detail = text("The trackpad itself works normally.")})
                   : std::nullopt);
    };
    const auto settings = [this, &store] {
        const std::optional<std::string>& why = store.saveProblem().value();
        report(ProblemSource::settingsFile,
               why ? std::optional<Problem>(Problem{.symbol = "exclamationmark.triangle.fill",
                                                    .text = text("Settings cannot be saved: ") + *why})
                   : std::nullopt);
    };
    const auto notice = [this, &store] {
        const std::optional<std::string>& said = store.fileNotice().value();
        report(ProblemSource::settingsNotice,
               said ? std::optional<Problem>(Problem{.symbol = "info.circle",
                                                     .text = *said,
                                                     .actionTitle = text("OK"),
                                                     .action = [&store] { store.dismissFileNotice(); },
                                                     .warning = false})
                    : std::nullopt);
    };
    subscriptions_.push_back(permission.trusted.subscribe([edges](bool) { edges(); }));
    subscriptions_.push_back(permission.gaps.subscribe([edges](const AccessGaps&) { edges(); }));
    subscriptions_.push_back(store.fileNotice().subscribe([notice](const auto&) { notice(); }));
    subscriptions_.push_back(coordinator.touchStatus.subscribe([edges](TouchInput::Status) { edges(); }));
    subscriptions_.push_back(coordinator.tapInstalled.subscribe([edges](bool) { edges(); }));
    subscriptions_.push_back(store.saveProblem().subscribe([settings](const auto&) { settings(); }));
    subscriptions_.push_back(coordinator.touchCopyProblem.subscribe([copy](const auto&) { copy(); }));
    edges();
    copy();
    settings();
    notice();
}

} // namespace ferlune
