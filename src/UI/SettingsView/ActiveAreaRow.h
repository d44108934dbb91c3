#pragma once

#include "GestureCore/ActiveArea.h"
#include "GestureCore/Edge.h"

#include <QWidget>

class QLabel;
class QSlider;

namespace ferlune {

// One edge's reacting part: a readout in percent and two sliders, start and end, that never let the part become
// narrower than minimumGap.
class ActiveAreaRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumGap = 0.1;
    // Slider positions per unit of the edge's length.
    static constexpr int resolution = 1000;

    explicit ActiveAreaRow(Edge edge, QWidget* parent = nullptr);

    // Shows `area` without emitting anything.
    void show(const ActiveArea& area);
    // The readout of an area: whole percents, each truncated toward zero.
    static QString readout(const ActiveArea& area);
    // The area after the user moved the start (or the end) to `value`, keeping the gap against the other bound.
    static ActiveArea movedStart(const ActiveArea& area, double value);
    static ActiveArea movedEnd(const ActiveArea& area, double value);

    QSlider* startSlider() const { return start_; }
    QSlider* endSlider() const { return end_; }
    QLabel* readoutLabel() const { return readout_; }

Q_SIGNALS:
    // The user moved a slider; `area` is the new part, gap kept.
    void areaEdited(ActiveArea area);

private:
    Edge edge_;
    ActiveArea shown_;
    QLabel* readout_;
    QSlider* start_;
    QSlider* end_;
};

} // namespace ferlune
