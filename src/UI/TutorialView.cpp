#include "TutorialView.h"

#include "Core/Coordinator.h"
#include "Core/SettingsStore.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferlune {

TutorialView::TutorialView(SettingsStore& store, Coordinator& coordinator, std::function<void()> close, QWidget* parent)
    : QWidget(parent), store_(store), coordinator_(coordinator) {
    setObjectName("TutorialView");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("Slide a finger along an edge of the trackpad, or double-tap a corner."), this);
    text->setWordWrap(true);
    text->setMinimumWidth(420);
    layout->addWidget(text);
    auto* skip = new QPushButton(tr("Skip"), this);
    layout->addWidget(skip, 0, Qt::AlignRight);
    connect(skip, &QPushButton::clicked, this, [this, close] {
        Settings next = store_.settings();
        next.general.tutorialDone = true;
        store_.setSettings(next);
        if (close) {
            close();
        }
    });
}

TutorialView::~TutorialView() = default;

void TutorialView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    coordinator_.setTutorialMode(true);
    coordinator_.setLivePublishing(true);
}

void TutorialView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    coordinator_.setTutorialMode(false);
}

} // namespace ferlune
