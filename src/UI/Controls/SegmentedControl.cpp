/*
 * A row of checkable buttons laid edge to edge in one exclusive QButtonGroup, each keyed by the id
 * given to addSegment. The group's idClicked is forwarded as the control's own signal, while
 * setCurrentId checks a button with the group's signals blocked. Lookups by id go through the
 * group and yield null or empty text for an unknown id.
 */
#include "SegmentedControl.h"

#include "Style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace ferlune {

namespace {

// A segment: the style's button, the chosen one washed with the accent colour, since a dark theme's pressed
// button hardly differs from a raised one.
class Segment : public QToolButton {
public:
    // The alpha of the accent colour laid over the chosen segment.
    static constexpr double chosenWash = 0.3;

    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        if (isChecked()) {
            QPainter painter(this);
            QColor wash = Style::accent(palette());
            wash.setAlphaF(static_cast<float>(chosenWash));
            // Inset by one pixel so the button's frame stays visible around the wash.
            painter.fillRect(QRectF(rect()).adjusted(1, 1, -1, -1), wash);
        }
    }
};

} // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Checking one segment unchecks the others.
    group_.setExclusive(true);
    connect(&group_, &QButtonGroup::idClicked, this, &SegmentedControl::idClicked);
}

void SegmentedControl::addSegment(int id, const QString& text) {
    auto* button = new Segment(this);
    button->setText(text);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group_.addButton(button, id);
    layout_->addWidget(button);
}

void SegmentedControl::setSegmentText(int id, const QString& text) {
    if (auto* b = segment(id); b != nullptr && b->text() != text) {
        b->setText(text);
    }
}

QString SegmentedControl::segmentText(int id) const {
    auto* b = segment(id);
    return b != nullptr ? b->text() : QString();
}

void SegmentedControl::setCurrentId(int id) {
    if (auto* b = segment(id)) {
        // With the group blocked, no idClicked is emitted; an unknown id leaves the current choice
        // as it is.
        const QSignalBlocker blocker(&group_);
        b->setChecked(true);
    }
}

int SegmentedControl::currentId() const {
    // −1 while no segment is checked.
    return group_.checkedId();
}

QToolButton* SegmentedControl::segment(int id) const {
    return qobject_cast<QToolButton*>(group_.button(id));
}

} // namespace ferlune
