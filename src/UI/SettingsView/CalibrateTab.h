#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Published.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace ferlune {

class Coordinator;
class MMSlider;
class SettingsStore;
class TrackpadPreview;
struct LiveSnapshot;
struct TouchPoint;

// The live monitor: the trackpad with the current touches, why the engine did or did not react, what keeps the
// sound actions from working when the sound server does, one line per finger, the palm threshold and the measured
// trackpad size.
class CalibrateTab : public QWidget {
    Q_OBJECT
public:
    // `soundServer` none: the sound server's state is not said.
    CalibrateTab(SettingsStore& store, Coordinator& coordinator, Published<SoundServerState>* soundServer = nullptr,
                 QWidget* parent = nullptr);

    // "x 12.0 mm   y 40.5 mm   size 9.0" for one touch.
    static QString touchLine(const TouchPoint& touch);
    // The trackpad's size, " · External trackpad" and the number of trackpads when there are several.
    static QString sizeLine(const LiveSnapshot& live, int trackpadCount);

    TrackpadPreview* preview() const { return preview_; }
    QLabel* explanation() const { return explanation_; }
    // The sound server's state in words, hidden while it is ready.
    QWidget* soundRow() const { return soundRow_; }
    QLabel* soundText() const { return soundText_; }
    QLabel* soundDetail() const { return soundDetail_; }
    // The touch lines, in the order of the snapshot's touches.
    const std::vector<QLabel*>& touchLines() const { return touchLines_; }
    MMSlider* palmSlider() const { return palm_; }
    QLabel* sizeLabel() const { return size_; }

private:
    void refresh();
    void showSoundServer(SoundServerState state);

    SettingsStore& store_;
    Coordinator& coordinator_;
    TrackpadPreview* preview_;
    QLabel* explanation_;
    QWidget* soundRow_;
    QLabel* soundSymbol_;
    QLabel* soundText_;
    QLabel* soundDetail_;
    QVBoxLayout* touchLayout_;
    std::vector<QLabel*> touchLines_;
    MMSlider* palm_;
    QLabel* size_;
    Subscription settingsWatch_;
    Subscription liveWatch_;
    Subscription countWatch_;
};

} // namespace ferlune
