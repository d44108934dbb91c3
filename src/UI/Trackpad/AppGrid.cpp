#include "AppGrid.h"

#include "Platform/Desktop/Applications.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/Style.h"

#include <QCollator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace ferlune {
namespace {

constexpr int iconPixels = 40;
// A cell holds the icon above one line of its name, with 6 px around; the grid keeps 8 px between cells.
constexpr int cellWidth = 84;
constexpr int cellHeight = 76;
constexpr int cellGap = 8;

QString idOf(const QString& path) {
    const QFileInfo info(path);
    return info.suffix() == QLatin1String("desktop") ? info.completeBaseName() : info.fileName();
}

QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

QString pathOf(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

QPixmap cellIcon(const AppGrid::App& app, bool chosen, const QColor& accent, qreal dpr) {
    QPixmap base = IconProvider::appIcon(app.icon, static_cast<int>(iconPixels * dpr));
    base.setDevicePixelRatio(dpr);
    if (!chosen) {
        return base;
    }
    QPixmap marked = base;
    QPainter p(&marked);
    const int badge = 16;
    p.drawPixmap(iconPixels - badge, 0,
                 IconProvider::twoColourSymbol(QStringLiteral("checkmark.circle.fill"), badge, Qt::white, accent, dpr));
    return marked;
}

} // namespace

bool AppGrid::sameApplication(const QString& a, const QString& b) {
    const QString pa = pathOf(a);
    const QString pb = pathOf(b);
    if (pa.isEmpty() || pb.isEmpty()) {
        return a == b;
    }
    return idOf(pa) == idOf(pb) || resolved(pa) == resolved(pb);
}

std::vector<AppGrid::App> AppGrid::displayOrder(Applications& applications,
                                                const std::optional<std::string>& fileManager) {
    std::vector<Applications::Installed> installed = applications.installed();
    if (fileManager) {
        auto it = std::find_if(installed.begin(), installed.end(),
                               [&fileManager](const Applications::Installed& app) { return app.id == *fileManager; });
        if (it != installed.end()) {
            std::rotate(installed.begin(), it, it + 1);
        }
    }
    std::vector<App> apps;
    for (const Applications::Installed& entry : installed) {
        App app{QUrl::fromLocalFile(QString::fromStdString(entry.path)).toString(), QString::fromStdString(entry.id),
                QString::fromStdString(entry.name), QString::fromStdString(entry.icon),
                resolved(QString::fromStdString(entry.path))};
        const bool seen = std::any_of(apps.begin(), apps.end(), [&app](const App& other) {
            return other.id == app.id || other.path == app.path;
        });
        if (!seen) {
            apps.push_back(std::move(app));
        }
    }
    std::vector<RunningApp> running = applications.running();
    auto isRunning = [&running](const App& app) {
        return std::any_of(running.begin(), running.end(), [&app](const RunningApp& r) {
            return (r.bundleIdentifier && QString::fromStdString(*r.bundleIdentifier) == app.id) ||
                   (r.bundlePath && resolved(QString::fromStdString(*r.bundlePath)) == app.path);
        });
    };
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const App& a, const App& b) {
        const bool ra = isRunning(a);
        const bool rb = isRunning(b);
        if (ra != rb) {
            return ra;
        }
        return collator.compare(a.name, b.name) < 0;
    });
    return apps;
}

std::vector<AppGrid::App> AppGrid::filtered(const std::vector<App>& all, const QString& search) {
    const QString text = trimmedBlanks(search);
    if (text.isEmpty()) {
        return all;
    }
    std::vector<App> shown;
    std::copy_if(all.begin(), all.end(), std::back_inserter(shown),
                 [&text](const App& app) { return app.name.contains(text, Qt::CaseInsensitive); });
    return shown;
}

AppGrid::AppGrid(std::vector<App> all, QWidget* parent)
    : QWidget(parent), all_(std::move(all)), search_(new QLineEdit(this)), cells_(new QListWidget(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    auto* heading = new QLabel(tr("Add an app"), this);
    heading->setFont(Style::font(Style::headlinePixels, QFont::DemiBold));
    row->addWidget(heading);
    row->addStretch(1);
    search_->setPlaceholderText(tr("Search"));
    search_->setFixedWidth(200);
    search_->setClearButtonEnabled(true);
    row->addWidget(search_);
    column->addLayout(row);

    cells_->setViewMode(QListView::IconMode);
    cells_->setMovement(QListView::Static);
    cells_->setResizeMode(QListView::Adjust);
    cells_->setWrapping(true);
    cells_->setWordWrap(false);
    cells_->setTextElideMode(Qt::ElideMiddle);
    cells_->setIconSize(QSize(iconPixels, iconPixels));
    // Half the 8 px between cells also around the outer ones, so that the first row does not touch the frame.
    cells_->setSpacing(cellGap / 2);
    cells_->setUniformItemSizes(true);
    cells_->setSelectionMode(QAbstractItemView::NoSelection);
    cells_->setFont(Style::font(Style::captionPixels));
    cells_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(cells_, 1);

    connect(search_, &QLineEdit::textEdited, this, [this] { rebuild(); });
    connect(cells_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item->flags() & Qt::ItemIsEnabled) {
            Q_EMIT pressed(item->data(Qt::UserRole).toString());
        }
    });
    // Space presses the cell with the keyboard focus as a click does; Return is left to the dialog's default button.
    cells_->installEventFilter(this);
    connect(cells_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->flags() & Qt::ItemIsEnabled) {
            Q_EMIT activated(item->data(Qt::UserRole).toString());
        }
    });
    rebuild();
    Style::followPalette(cells_, [this] { refreshMarks(); });
}

bool AppGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cells_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QListWidgetItem* current = cells_->currentItem();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && current != nullptr) {
            if (current->flags() & Qt::ItemIsEnabled) {
                Q_EMIT pressed(current->data(Qt::UserRole).toString());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppGrid::setChosen(const std::vector<QString>& chosen, bool full) {
    chosen_ = chosen;
    full_ = full;
    refreshMarks();
}

QListWidgetItem* AppGrid::cell(const QString& url) const {
    for (int i = 0; i < cells_->count(); ++i) {
        if (cells_->item(i)->data(Qt::UserRole).toString() == url) {
            return cells_->item(i);
        }
    }
    return nullptr;
}

void AppGrid::rebuild() {
    cells_->clear();
    for (const App& app : filtered(all_, search_->text())) {
        auto* item = new QListWidgetItem(app.name, cells_);
        item->setData(Qt::UserRole, app.url);
        item->setToolTip(app.name);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setSizeHint(QSize(cellWidth, cellHeight));
    }
    refreshMarks();
}

void AppGrid::refreshMarks() {
    // The badge stands on the cells' background, so it takes the accent brought to 3:1 against that.
    const QColor accent = Style::graphicAccent(cells_->palette(), QPalette::Base);
    QColor tint = accent;
    tint.setAlphaF(0.15F);
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < cells_->count(); ++i) {
        QListWidgetItem* item = cells_->item(i);
        const QString url = item->data(Qt::UserRole).toString();
        const auto app = std::find_if(all_.begin(), all_.end(), [&url](const App& a) { return a.url == url; });
        const bool chosen =
            std::any_of(chosen_.begin(), chosen_.end(), [&url](const QString& c) { return sameApplication(c, url); });
        item->setIcon(QIcon(cellIcon(*app, chosen, accent, dpr)));
        item->setBackground(chosen ? QBrush(tint) : QBrush(Qt::transparent));
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        if (chosen || !full_) {
            flags |= Qt::ItemIsEnabled;
        }
        item->setFlags(flags);
    }
}

} // namespace ferlune
