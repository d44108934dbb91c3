#pragma once

#include "Platform/Concurrency/Published.h"

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace ferlune {

class Coordinator;
class SettingsStore;
class ToggleSwitch;
struct Settings;

// The call mode: whether another preset takes over during calls and which, muting at a call's start, when the
// microphone badge shows, and a status line saying whether a call is under way.
class CallTab : public QWidget {
    Q_OBJECT
public:
    CallTab(SettingsStore& store, Coordinator& coordinator, QWidget* parent = nullptr);

    // Whether none of the options that watch for calls is on (a badge shown while muted does not count).
    static bool callOptionsOff(const Settings& settings);

    QLabel* statusText() const { return statusText_; }
    ToggleSwitch* autoPresetSwitch() const { return autoPreset_; }
    QComboBox* presetPicker() const { return presetPicker_; }
    ToggleSwitch* muteSwitch() const { return muteOnStart_; }
    QComboBox* badgePicker() const { return badge_; }

private:
    void refresh();
    void rebuildPresetEntries(const Settings& settings);

    SettingsStore& store_;
    Coordinator& coordinator_;
    QLabel* statusIcon_;
    QLabel* statusText_;
    ToggleSwitch* autoPreset_;
    QWidget* presetRow_;
    QComboBox* presetPicker_;
    ToggleSwitch* muteOnStart_;
    QComboBox* badge_;
    // What the preset picker was last built from: (value, title, symbol) of each entry.
    std::vector<std::string> presetEntries_;
    Subscription settingsWatch_;
    Subscription callWatch_;
};

} // namespace ferlune
