#pragma once

#include "GestureCore/MicBadgeMode.h"
#include "Platform/Concurrency/Published.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace ferlune {

class Coordinator;
class MicBadgeView;
class SettingsStore;
class UserDefaults;

// Shows, updates and hides the floating microphone badge from the coordinator's microphone and call state and
// the settings' badge mode. The badge window is made at the first visible state and kept for the life of the
// controller; hiding only takes it off screen. Main thread only.
class MicBadgeController {
public:
    enum class State { hidden, muted, talking };

    // The saved place of the badge: its top-left corner in desktop coordinates.
    static inline const QString originKey = QStringLiteral("micBadgeOrigin");
    // A saved place this far outside every screen's available area is still used as saved.
    static constexpr int placementSlack = 20;
    // Without a usable saved place the badge stands this far below the top of the main screen's available area.
    static constexpr int topMargin = 12;
    // The badge's size before its view has measured itself.
    static constexpr QSize defaultSize{180, 36};

    MicBadgeController(Coordinator& coordinator, SettingsStore& store, UserDefaults& defaults);
    ~MicBadgeController();

    MicBadgeController(const MicBadgeController&) = delete;
    MicBadgeController& operator=(const MicBadgeController&) = delete;

    // Brings the badge into line with `state`.
    void show(State state);
    // Made at the first visible state; none before.
    MicBadgeView* panel() const { return panel_.get(); }
    State state() const { return state_; }

    // What the badge shows: nothing when the mode is off, or is "in calls" outside a call; otherwise talking
    // wins over muted.
    static State stateFor(MicBadgeMode mode, bool inCall, bool talking, bool muted) {
        if (mode == MicBadgeMode::off || (mode == MicBadgeMode::inCalls && !inCall)) {
            return State::hidden;
        }
        if (talking) {
            return State::talking;
        }
        return muted ? State::muted : State::hidden;
    }

    // Where the badge goes when its window is made: the saved place when a screen's available area, enlarged by
    // placementSlack on every side, holds it; else centred topMargin below the top of the main screen's area;
    // none (leave it where it is) without a main screen.
    static std::optional<QPoint> origin(std::optional<QPoint> saved, const std::vector<QRect>& availableAreas,
                                        std::optional<QRect> mainArea, QSize size) {
        if (saved) {
            for (const QRect& area : availableAreas) {
                if (area.adjusted(-placementSlack, -placementSlack, placementSlack, placementSlack).contains(*saved)) {
                    return saved;
                }
            }
        }
        if (!mainArea) {
            return std::nullopt;
        }
        return QPoint(mainArea->x() + mainArea->width() / 2 - size.width() / 2, mainArea->y() + topMargin);
    }

    // The saved place as stored under originKey; none when absent or unreadable.
    static std::optional<QPoint> parseOrigin(const QVariant& stored);

private:
    void update();
    MicBadgeView& makePanel();
    void saveOrigin();

    Coordinator& coordinator_;
    SettingsStore& store_;
    UserDefaults& defaults_;
    std::unique_ptr<MicBadgeView> panel_;
    State state_ = State::hidden;
    // None until the first state has been worked out, so that the first one is always shown.
    std::optional<State> last_;
    std::vector<Subscription> subscriptions_;
};

} // namespace ferlune
