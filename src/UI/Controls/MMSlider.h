#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QSlider;

namespace ferlune {

// A titled slider whose value is written with its unit ("8.0 mm", "350 ms"). `valueEdited` is emitted only
// when the user moves it; setValue shows a value and emits nothing.
class MMSlider : public QWidget {
    Q_OBJECT
public:
    // The corners of the focus ring around the slider, in device-independent pixels.
    static constexpr double focusRadius = 4;

    MMSlider(const QString& title, double minimum, double maximum, double step, const QString& unit,
             std::optional<QString> help = std::nullopt, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return value_; }
    QSlider* slider() const { return slider_; }
    QString valueLabelText() const;

    // "350 ms" (the fraction dropped) for milliseconds, "%.1f <unit>" for any other unit.
    static QString valueText(double value, const QString& unit);

Q_SIGNALS:
    void valueEdited(double value);

private:
    double fromPosition(int position) const;
    int toPosition(double value) const;
    void showValue();

    double minimum_;
    double maximum_;
    double step_;
    QString unit_;
    double value_;
    QLabel* valueLabel_;
    QSlider* slider_;
};

} // namespace ferlune
