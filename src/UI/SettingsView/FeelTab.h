#pragma once

#include "GestureCore/Edge.h"
#include "GestureCore/HapticLevel.h"
#include "Platform/Concurrency/Published.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;

namespace ferlune {

class ActiveAreaRow;
class FormSection;
class Coordinator;
class MMSlider;
class SegmentedControl;
class SettingsStore;
class ToggleSwitch;
struct Feel;

// How the gestures feel: band widths, step lengths, corner size and double-tap speed, the reacting part of each
// edge, the haptic strength (with one preview tick when it changes) and the on-screen displays.
class FeelTab : public QWidget {
    Q_OBJECT
public:
    FeelTab(SettingsStore& store, Coordinator& coordinator, QWidget* parent = nullptr);

    MMSlider* edgeWidthSlider() const { return edgeWidth_; }
    MMSlider* levelStepSlider() const { return levelStep_; }
    MMSlider* discreteStepSlider() const { return discreteStep_; }
    MMSlider* cornerSizeSlider() const { return cornerSize_; }
    MMSlider* doubleTapSlider() const { return doubleTap_; }
    ActiveAreaRow* areaRow(Edge edge) const { return areas_[indexOf(edge)]; }
    SegmentedControl* hapticsPicker() const { return haptics_; }
    ToggleSwitch* otherHudSwitch() const { return otherHUD_; }
    ToggleSwitch* nowPlayingSwitch() const { return nowPlaying_; }
    QLabel* nowPlayingNote() const { return nowPlayingNote_; }

private:
    MMSlider* addSlider(FormSection* section, const QString& title, double Feel::*field, double lower, double upper,
                        double step, const QString& unit, const QString& help);
    void refresh();

    SettingsStore& store_;
    Coordinator& coordinator_;
    std::vector<std::function<void(const Feel&)>> showSliders_;
    MMSlider* edgeWidth_ = nullptr;
    MMSlider* levelStep_ = nullptr;
    MMSlider* discreteStep_ = nullptr;
    MMSlider* cornerSize_ = nullptr;
    MMSlider* doubleTap_ = nullptr;
    std::array<ActiveAreaRow*, 4> areas_{};
    SegmentedControl* haptics_;
    ToggleSwitch* otherHUD_;
    ToggleSwitch* nowPlaying_;
    QLabel* nowPlayingNote_;
    // The level last shown: a different one published later plays the preview tick.
    HapticLevel shownHaptics_;
    Subscription settingsWatch_;
};

} // namespace ferlune
