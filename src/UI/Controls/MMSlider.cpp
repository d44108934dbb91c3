/*
 * A titled slider for a real-valued setting. The QSlider runs over whole positions 0..N, each one
 * step above minimum, and value_ holds the real value shown in the label and given to screen
 * readers. User actions update value_ and emit valueEdited; setValue updates silently.
 */
#include "MMSlider.h"

#include "KeyboardFocus.h"
#include "Style.h"
#include "WheelGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ferlune {

// A step of zero or less becomes 1, so toPosition never divides by zero.
MMSlider::MMSlider(const QString& title, double minimum, double maximum, double step, const QString& unit,
                   std::optional<QString> help, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), step_(step > 0 ? step : 1), unit_(unit), value_(minimum),
      valueLabel_(new QLabel(this)), slider_(new QSlider(Qt::Horizontal, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFont(Style::font(Style::bodyPixels));
    valueLabel_->setFont(Style::monospacedDigits(Style::bodyPixels));
    Style::setFaintText(valueLabel_, Style::secondaryOpacity);
    row->addWidget(titleLabel);
    row->addStretch(1);
    row->addWidget(valueLabel_);
    column->addLayout(row);
    slider_->setRange(0, toPosition(maximum_));
    slider_->setSingleStep(1);
    // A page step of 1 makes a click on the groove move one step.
    slider_->setPageStep(1);
    slider_->setAccessibleName(title);
    ignoreWheelUnlessFocused(slider_);
    KeyboardFocus::ringWhenFocused(slider_, focusRadius);
    column->addWidget(slider_);
    if (help) {
        auto* helpLabel = new QLabel(*help, this);
        helpLabel->setFont(Style::font(Style::captionPixels));
        helpLabel->setWordWrap(true);
        Style::setFaintText(helpLabel, Style::secondaryOpacity);
        column->addWidget(helpLabel);
    }
    // A user's move: dragging, clicking the groove, keys. valueChanged would also fire for setValue.
    connect(slider_, &QSlider::actionTriggered, this, [this](int) {
        // When actionTriggered fires, sliderPosition already holds the moved position while value
        // has not changed yet.
        value_ = fromPosition(slider_->sliderPosition());
        showValue();
        Q_EMIT valueEdited(value_);
    });
    showValue();
}

double MMSlider::fromPosition(int position) const {
    // std::min caps the last position when the range is not a whole number of steps: minimum 0,
    // maximum 10 and step 4 give positions 0..3, and 3 would mean 12, shown as 10.
    return std::min(maximum_, minimum_ + position * step_);
}

int MMSlider::toPosition(double value) const {
    // Out-of-range values are clamped first; with minimum 0 and step 0.5, 3.3 lands at position 7.
    return static_cast<int>(std::lround((std::clamp(value, minimum_, maximum_) - minimum_) / step_));
}

void MMSlider::setValue(double value) {
    // value_ keeps the value as given, so the label can show a value between positions.
    value_ = value;
    const QSignalBlocker blocker(slider_);
    slider_->setValue(toPosition(value));
    showValue();
}

QString MMSlider::valueText(double value, const QString& unit) {
    if (unit == QLatin1String("ms")) {
        return QStringLiteral("%1 ms").arg(static_cast<long long>(std::trunc(value)));
    }
    return QString::asprintf("%.1f ", value) + unit;
}

QString MMSlider::valueLabelText() const {
    return valueLabel_->text();
}

void MMSlider::showValue() {
    const QString text = valueText(value_, unit_);
    valueLabel_->setText(text);
    slider_->setAccessibleDescription(text);
}

} // namespace ferlune
