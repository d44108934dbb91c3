#pragma once

#include <QWidget>

#include <functional>

namespace ferlune {

class Coordinator;
class SettingsStore;

// The hands-on tutorial. While shown it puts the coordinator in tutorial mode; finishing or skipping marks the
// tutorial done through the store and calls `close`. This first form offers only the way out.
class TutorialView : public QWidget {
    Q_OBJECT
public:
    TutorialView(SettingsStore& store, Coordinator& coordinator, std::function<void()> close,
                 QWidget* parent = nullptr);
    ~TutorialView() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SettingsStore& store_;
    Coordinator& coordinator_;
};

} // namespace ferlune
