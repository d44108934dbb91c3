#pragma once

#include <QAbstractButton>

namespace ferlune {

// An on/off switch: a rounded track with a knob, the accent colour when on. `clicked(bool)` is the user's change;
// setChecked from a refresh should run under QSignalBlocker.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ferlune
