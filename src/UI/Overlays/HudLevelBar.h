#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace ferlune {

// The on-screen display's level bar, 0 to 100: a rounded track with the level filled in from the left in the accent
// colour. It lies inside the display's panel, away from its rounded corners, and paints the panel's fill under it. Its
// two pictures, the empty track and the full bar, are drawn once per size, screen and palette, and a level is painted
// as the track with the left part of the full bar and its rounded end copied over it, so that a step of a slide costs
// two or three small copies rather than the style's gradients. Unlike a progress bar it never paints inside setValue():
// a change is drawn with the next paint of the window, so that a burst of changes in one turn of the event loop is
// drawn once.
class HudLevelBar final : public QWidget {
public:
    explicit HudLevelBar(QWidget* parent = nullptr);

    int value() const { return value_; }
    // Clamped to 0 ... 100.
    void setValue(int value);

    // The colours on the display's dark panel: the level in the accent, kept visible however deep the desktop's
    // accent is, over a faint light track.
    QColor fillColor() const;
    static QColor trackColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawPictures(qreal ratio);

    int value_ = 0;
    QPixmap track_;
    QPixmap full_;
};

} // namespace ferlune
