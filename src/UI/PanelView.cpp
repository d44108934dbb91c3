#include "PanelView.h"

#include "Core/Coordinator.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferlune {

PanelView::PanelView(SettingsStore& store, Coordinator& coordinator, PermissionMonitor& permission,
                     std::function<void()> openSettings, std::function<void()> quit, bool marketing, QWidget* parent)
    : QWidget(parent), store_(store), coordinator_(coordinator), permission_(permission), marketing_(marketing) {
    setObjectName("PanelView");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Ferlune"), this);
    QFont big = title->font();
    big.setPixelSize(17);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    state_ = new QLabel(this);
    layout->addWidget(state_);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    layout->addWidget(problem_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* settings = new QPushButton(tr("Settings…"), this);
    auto* quitButton = new QPushButton(tr("Quit"), this);
    buttons->addWidget(settings);
    buttons->addStretch(1);
    buttons->addWidget(quitButton);
    layout->addLayout(buttons);
    connect(settings, &QPushButton::clicked, this, [openSettings] {
        if (openSettings) {
            openSettings();
        }
    });
    connect(quitButton, &QPushButton::clicked, this, [quit] {
        if (quit) {
            quit();
        }
    });

    settingsWatch_ = store_.subscribe([this](const Settings&) { refresh(); });
    permissionWatch_ = permission_.trusted.subscribe([this](bool) { refresh(); });
    touchWatch_ = coordinator_.touchStatus.subscribe([this](TouchInput::Status) { refresh(); });
    refresh();
}

PanelView::~PanelView() = default;

QSize PanelView::sizeHint() const {
    return {360, 200};
}

void PanelView::refresh() {
    state_->setText(store_.settings().general.paused ? tr("Paused") : tr("Edges on"));
    QString problem;
    if (!marketing_) {
        if (!permission_.trusted.value()) {
            problem = tr("Ferlune cannot read the trackpad or post keys yet.");
        } else if (coordinator_.touchStatus.value() != TouchInput::Status::running) {
            problem = tr("Touch input is not running.");
        }
    }
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
}

} // namespace ferlune
