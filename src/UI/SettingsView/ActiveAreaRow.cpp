#include "ActiveAreaRow.h"

#include "GestureCore/Slot.h"
#include "GroupedForm.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/WheelGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

constexpr int caption2Pixels = 10;
// Absorbs the binary rounding of a product such as 0.29 × 100 (28.999…), which would otherwise read one too low.
constexpr double readoutTolerance = 1e-9;

long long percent(double fraction) {
    return static_cast<long long>(std::trunc(fraction * 100 + (fraction >= 0 ? readoutTolerance : -readoutTolerance)));
}

Slot slotOf(Edge edge) {
    return slotFor(edge);
}

} // namespace

ActiveAreaRow::ActiveAreaRow(Edge edge, QWidget* parent) : QWidget(parent), edge_(edge) {
    const bool vertical = edge == Edge::left || edge == Edge::right;
    const QString slotTitle = title(slotOf(edge));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* upper = new QHBoxLayout;
    upper->addWidget(FormText::body(slotTitle, this));
    upper->addStretch(1);
    readout_ = new QLabel(this);
    readout_->setFont(Style::monospacedDigits(Style::bodyPixels));
    Style::setFaintText(readout_, Style::secondaryOpacity);
    upper->addWidget(readout_);
    layout->addLayout(upper);

    auto endName = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setFont(Style::font(caption2Pixels));
        Style::setFaintText(label, Style::secondaryOpacity);
        return label;
    };
    auto* lower = new QHBoxLayout;
    lower->addWidget(endName(vertical ? tr("Bottom") : tr("Left")));
    start_ = new QSlider(Qt::Horizontal, this);
    start_->setRange(0, static_cast<int>(std::lround((1 - minimumGap) * resolution)));
    start_->setAccessibleName(tr("%1, %2").arg(slotTitle, tr("start")));
    end_ = new QSlider(Qt::Horizontal, this);
    end_->setRange(static_cast<int>(std::lround(minimumGap * resolution)), resolution);
    end_->setAccessibleName(tr("%1, %2").arg(slotTitle, tr("end")));
    ignoreWheelUnlessFocused(start_);
    ignoreWheelUnlessFocused(end_);
    lower->addWidget(start_, 1);
    lower->addWidget(end_, 1);
    lower->addWidget(endName(vertical ? tr("Top") : tr("Right")));
    layout->addLayout(lower);

    // A drag reports sliderMoved, keys and clicks in the groove actionTriggered; the position is already the new
    // one in both. Programmatic changes emit neither.
    auto startMoved = [this] {
        Q_EMIT areaEdited(movedStart(shown_, static_cast<double>(start_->sliderPosition()) / resolution));
    };
    auto endMoved = [this] {
        Q_EMIT areaEdited(movedEnd(shown_, static_cast<double>(end_->sliderPosition()) / resolution));
    };
    connect(start_, &QSlider::sliderMoved, this, startMoved);
    connect(start_, &QSlider::actionTriggered, this, [this, startMoved](int action) {
        if (action != QAbstractSlider::SliderMove) {
            startMoved();
        }
    });
    connect(end_, &QSlider::sliderMoved, this, endMoved);
    connect(end_, &QSlider::actionTriggered, this, [this, endMoved](int action) {
        if (action != QAbstractSlider::SliderMove) {
            endMoved();
        }
    });
}

void ActiveAreaRow::show(const ActiveArea& area) {
    shown_ = area;
    readout_->setText(readout(area));
    const QSignalBlocker blockStart(start_);
    const QSignalBlocker blockEnd(end_);
    start_->setValue(static_cast<int>(std::lround(area.start * resolution)));
    end_->setValue(static_cast<int>(std::lround(area.end * resolution)));
}

QString ActiveAreaRow::readout(const ActiveArea& area) {
    return tr("%1% – %2%").arg(percent(area.start)).arg(percent(area.end));
}

ActiveArea ActiveAreaRow::movedStart(const ActiveArea& area, double value) {
    return ActiveArea{std::min(value, area.end - minimumGap), area.end};
}

ActiveArea ActiveAreaRow::movedEnd(const ActiveArea& area, double value) {
    return ActiveArea{area.start, std::max(value, area.start + minimumGap)};
}

} // namespace ferlune
