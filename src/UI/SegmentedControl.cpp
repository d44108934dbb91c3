#include "SegmentedControl.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace ferlune {

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    group_.setExclusive(true);
    connect(&group_, &QButtonGroup::idClicked, this, &SegmentedControl::idClicked);
}

void SegmentedControl::addSegment(int id, const QString& text) {
    auto* button = new QToolButton(this);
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
        const QSignalBlocker blocker(&group_);
        b->setChecked(true);
    }
}

int SegmentedControl::currentId() const {
    return group_.checkedId();
}

QToolButton* SegmentedControl::segment(int id) const {
    return qobject_cast<QToolButton*>(group_.button(id));
}

} // namespace ferlune
