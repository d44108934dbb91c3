#include "SettingsView.h"

#include "Core/LoginItem.h"
#include "Core/UserDefaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ferlune {

namespace {
const QString tabKey = QStringLiteral("settingsTab");
}

const QStringList& SettingsView::pageIDs() {
    static const QStringList ids{"gestures", "presets", "apps", "feel", "calls", "clipboard", "general", "calibrate"};
    return ids;
}

QString SettingsView::pageTitle(const QString& id) {
    if (id == "gestures") {
        return tr("Gestures");
    }
    if (id == "presets") {
        return tr("Presets");
    }
    if (id == "apps") {
        return tr("Apps");
    }
    if (id == "feel") {
        return tr("Feel");
    }
    if (id == "calls") {
        return tr("Calls");
    }
    if (id == "clipboard") {
        return tr("Clipboard");
    }
    if (id == "general") {
        return tr("General");
    }
    return tr("Test");
}

SettingsView::SettingsView(SettingsStore&, Coordinator&, PermissionMonitor&, LoginItem& login,
                           std::function<void()> openTutorial, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults) {
    setObjectName("SettingsView");
    auto* layout = new QHBoxLayout(this);
    sidebar_ = new QListWidget(this);
    sidebar_->setFixedWidth(180);
    pages_ = new QStackedWidget(this);
    layout->addWidget(sidebar_);
    layout->addWidget(pages_, 1);
    for (const QString& id : pageIDs()) {
        sidebar_->addItem(pageTitle(id));
        auto* page = new QWidget(pages_);
        auto* pageLayout = new QVBoxLayout(page);
        auto* title = new QLabel(pageTitle(id), page);
        QFont big = title->font();
        big.setPixelSize(20);
        big.setBold(true);
        title->setFont(big);
        pageLayout->addWidget(title);
        if (id == "general") {
            login.refresh();
            auto* tutorial = new QPushButton(tr("Show the tutorial again"), page);
            connect(tutorial, &QPushButton::clicked, this, [openTutorial] {
                if (openTutorial) {
                    openTutorial();
                }
            });
            pageLayout->addWidget(tutorial);
        }
        pageLayout->addStretch(1);
        pages_->addWidget(page);
    }
    const QString stored = defaults_.stringValue(tabKey).value_or(QStringLiteral("gestures"));
    const qsizetype index = pageIDs().indexOf(stored);
    const int row = index < 0 ? 0 : static_cast<int>(index);
    sidebar_->setCurrentRow(row);
    pages_->setCurrentIndex(row);
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int chosen) {
        if (chosen < 0) {
            return;
        }
        pages_->setCurrentIndex(chosen);
        defaults_.setValue(tabKey, pageIDs().at(chosen));
    });
}

SettingsView::~SettingsView() = default;

QString SettingsView::currentPage() const {
    return pageIDs().value(pages_->currentIndex());
}

QSize SettingsView::sizeHint() const {
    return {900, 640};
}

} // namespace ferlune
