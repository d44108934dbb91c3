#include "OnboardingView.h"

#include "Core/PermissionMonitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferlune {

OnboardingView::OnboardingView(PermissionMonitor& permission, std::function<void()> done, QWidget* parent)
    : QWidget(parent), permission_(permission) {
    setObjectName("OnboardingView");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Welcome to Ferlune"), this);
    QFont big = title->font();
    big.setPixelSize(20);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setMinimumWidth(420);
    layout->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    help_ = new QPushButton(tr("Open Setup Help"), this);
    done_ = new QPushButton(this);
    buttons->addWidget(help_);
    buttons->addStretch(1);
    buttons->addWidget(done_);
    layout->addLayout(buttons);
    connect(help_, &QPushButton::clicked, this, [this] { permission_.openSettings(); });
    connect(done_, &QPushButton::clicked, this, [done] {
        if (done) {
            done();
        }
    });
    watch_ = permission_.trusted.subscribe([this](bool trusted) { refresh(trusted); });
    refresh(permission_.trusted.value());
}

OnboardingView::~OnboardingView() = default;

void OnboardingView::refresh(bool trusted) {
    if (trusted) {
        text_->setText(tr("Ferlune can read your trackpad. Try the edges in a short tutorial."));
        done_->setText(tr("Start the tutorial"));
        help_->hide();
    } else {
        text_->setText(tr("Ferlune needs to read your trackpad and post keys. Open the setup help to see how."));
        done_->setText(tr("Later"));
        help_->show();
    }
}

} // namespace ferlune
