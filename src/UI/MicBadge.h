#pragma once

#include <QWidget>

namespace ferlune {

class Coordinator;
class SettingsStore;

// The floating microphone badge's controller: it shows, updates and hides the badge by itself from the
// coordinator's microphone state and the badge setting. This first form keeps the badge hidden.
class MicBadgeController {
public:
    enum class State { hidden, muted, talking };

    MicBadgeController(Coordinator& coordinator, SettingsStore& store);
    ~MicBadgeController();

    MicBadgeController(const MicBadgeController&) = delete;
    MicBadgeController& operator=(const MicBadgeController&) = delete;
};

// The badge's content.
class MicBadgeView : public QWidget {
    Q_OBJECT
public:
    explicit MicBadgeView(MicBadgeController::State state, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MicBadgeController::State state_;
};

} // namespace ferlune
