#pragma once

#include "AppVolumeLevel.h"
#include "DisplayBrightnessLevel.h"
#include "KeyboardLightLevel.h"
#include "LevelControl.h"
#include "OutputVolumeLevel.h"

namespace ferlune {

// The four level controls over the desktop's own services: the sound server, the backlights and the application
// volumes, the first three worked on the audio queue.
class DesktopLevels {
public:
    // Everything given must outlive this object.
    DesktopLevels(OutputVolume& volume, DisplayBrightness& brightness, KeyboardBacklight& keyboardLight,
                  AppVolume& appVolume, Executor& audioQueue, Executor& main)
        : volume_(volume, audioQueue), brightness_(brightness, audioQueue), keyboardLight_(keyboardLight, audioQueue),
          appVolume_(appVolume, main) {}

    LevelControls controls() { return {volume_, brightness_, keyboardLight_, appVolume_}; }

private:
    OutputVolumeLevel volume_;
    DisplayBrightnessLevel brightness_;
    KeyboardLightLevel keyboardLight_;
    AppVolumeLevel appVolume_;
};

} // namespace ferlune
