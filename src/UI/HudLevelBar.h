#pragma once

#include <QWidget>

namespace ferlune {

// The on-screen display's level bar: drawn as the desktop style draws a progress bar, 0 to 100. Unlike a progress
// bar it never paints inside setValue(): a change is drawn with the next paint of the window, so that a burst of
// changes in one turn of the event loop is drawn once.
class HudLevelBar final : public QWidget {
public:
    explicit HudLevelBar(QWidget* parent = nullptr);

    int value() const { return value_; }
    // Clamped to 0 ... 100.
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = 0;
};

} // namespace ferlune
