#pragma once

#include <QHash>
#include <QPixmap>
#include <QWidget>

namespace ferlune {

// The on-screen display's level bar: drawn as the desktop style draws a progress bar, 0 to 100. Unlike a progress
// bar it never paints inside setValue(): a change is drawn with the next paint of the window, so that a burst of
// changes in one turn of the event loop is drawn once. The style's drawing of each level is kept, as a slide
// passes the same few levels again and again and the style's gradients cost far more than copying a picture.
class HudLevelBar final : public QWidget {
public:
    explicit HudLevelBar(QWidget* parent = nullptr);

    int value() const { return value_; }
    // Clamped to 0 ... 100.
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap drawn(int value);

    int value_ = 0;
    QHash<int, QPixmap> drawings_;
    qreal drawingsRatio_ = 0;
};

} // namespace ferlune
