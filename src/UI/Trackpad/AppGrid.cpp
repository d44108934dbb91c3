#include "AppGrid.h"

#include "Platform/Desktop/Applications.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/Style.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <dirent.h>
#include <string_view>
#include <unordered_set>

namespace ferlune {
namespace {

constexpr int iconPixels = 40;
// A cell holds the icon above one line of its name, with 6 px around; the grid keeps 8 px between cells.
constexpr int cellWidth = 84;
constexpr int cellHeight = 76;
constexpr int cellGap = 8;
constexpr int layoutBatch = 300;

QString idOf(const QString& path) {
    const QFileInfo info(path);
    return info.suffix() == QLatin1String("desktop") ? info.completeBaseName() : info.fileName();
}

QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// The file URL of an absolute path as QUrl::fromLocalFile(path).toString() writes it. Entry paths are nearly
// always plain: those are written directly, for a URL parsed and printed again costs more than everything else done
// per entry when the chooser opens. Any other path goes through QUrl.
QString fileUrlOf(const QString& path) {
    // The characters a file URL's path keeps as they are, in ASCII.
    static constexpr auto plainCharacters = [] {
        std::array<bool, 128> plain{};
        for (char c = 'a'; c <= 'z'; ++c) {
            plain[static_cast<std::size_t>(c)] = true;
            plain[static_cast<std::size_t>(c - 'a' + 'A')] = true;
        }
        for (char c = '0'; c <= '9'; ++c) {
            plain[static_cast<std::size_t>(c)] = true;
        }
        for (char c : std::string_view("/-._~+@")) {
            plain[static_cast<std::size_t>(c)] = true;
        }
        return plain;
    }();
    bool plain = path.startsWith(QLatin1Char('/'));
    char16_t before = 0;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        // "//" and "/." would be tidied by QUrl.
        if (u >= plainCharacters.size() || !plainCharacters[u] || (before == u'/' && (u == u'/' || u == u'.'))) {
            plain = false;
            break;
        }
        before = u;
    }
    if (!plain) {
        return QUrl::fromLocalFile(path).toString();
    }
    // Made at its exact size: a string grown by appending takes a block of the next power of two, and the grid
    // keeps one URL per entry.
    const QLatin1StringView scheme("file://");
    QString url;
    url.reserve(scheme.size() + path.size());
    url.append(scheme).append(path);
    return url;
}

// A folder of entries as listed once: its resolved path and the names in it that are links, or may be (a file
// system that does not say an entry's type in its listing).
struct Folder {
    QString real;
    QSet<QString> links;

    static Folder read(const QString& path) {
        Folder folder{resolved(path), {}};
        DIR* listing = ::opendir(QFile::encodeName(path).constData());
        if (listing == nullptr) {
            return folder;
        }
        while (const dirent* entry = ::readdir(listing)) {
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                folder.links.insert(QFile::decodeName(entry->d_name));
            }
        }
        ::closedir(listing);
        return folder;
    }

    bool mayBeLink(QStringView name) const { return !links.isEmpty() && links.contains(name.toString()); }
};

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
    // With thousands of entries, what an opening costs is mostly the memory it touches for the first time: every
    // string made here is one the grid keeps, or one made while the memory of another is free to take it again.
    // Sets and keys are made once, as a comparison per pair or a path resolved per comparison would take seconds.
    std::vector<App> apps;
    {
        std::vector<Applications::Installed> installed = applications.installed();
        if (fileManager) {
            auto it =
                std::find_if(installed.begin(), installed.end(),
                             [&fileManager](const Applications::Installed& app) { return app.id == *fileManager; });
            if (it != installed.end()) {
                std::rotate(installed.begin(), it, it + 1);
            }
        }
        apps.reserve(installed.size());
        QSet<QString> seenIDs;
        QSet<QString> seenPaths;
        seenIDs.reserve(static_cast<qsizetype>(installed.size()));
        seenPaths.reserve(static_cast<qsizetype>(installed.size()));
        // Entries lie in a few folders: each folder is resolved once and listed once for the links it holds (a
        // stat per entry would cost more than everything else done per entry), and an entry on its own is resolved
        // only when it is a link. In a folder that is its own resolved path, the entry's path is kept as it is,
        // shared, not copied.
        QHash<QString, Folder> folders;
        const auto resolvedEntry = [&folders](const QString& path) {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0) {
                return resolved(path);
            }
            const QString folder = path.left(slash);
            auto known = folders.find(folder);
            if (known == folders.end()) {
                known = folders.insert(folder, Folder::read(folder));
            }
            if (known->mayBeLink(QStringView(path).mid(slash + 1))) {
                return resolved(path);
            }
            return known->real == folder ? path : known->real + path.mid(slash);
        };
        for (Applications::Installed& entry : installed) {
            const QString path = QString::fromStdString(entry.path);
            App app{fileUrlOf(path), QString::fromStdString(entry.id), QString::fromStdString(entry.name),
                    QString::fromStdString(entry.icon), resolvedEntry(path)};
            // Each entry's own strings are free again for the next ones.
            entry = {};
            if (seenIDs.contains(app.id) || seenPaths.contains(app.path)) {
                continue;
            }
            seenIDs.insert(app.id);
            seenPaths.insert(app.path);
            apps.push_back(std::move(app));
        }
    }
    QSet<QString> runningIDs;
    QSet<QString> runningPaths;
    for (const RunningApp& r : applications.running()) {
        if (r.bundleIdentifier) {
            runningIDs.insert(QString::fromStdString(*r.bundleIdentifier));
        }
        if (r.bundlePath) {
            runningPaths.insert(resolved(QString::fromStdString(*r.bundlePath)));
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Key {
        bool running;
        QCollatorSortKey name;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        keys.push_back({runningIDs.contains(apps[i].id) || runningPaths.contains(apps[i].path),
                        // The keys of the lowered names order as the collator compares with case ignored.
                        collator.sortKey(apps[i].name.toLower()), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.running != b.running) {
            return a.running;
        }
        return a.name.compare(b.name) < 0;
    });
    // Put in order where they are, one cycle of the permutation at a time, rather than moved into a second list.
    std::vector<std::size_t> from;
    from.reserve(keys.size());
    for (const Key& key : keys) {
        from.push_back(key.index);
    }
    keys = {};
    for (std::size_t start = 0; start < from.size(); ++start) {
        if (from[start] == start) {
            continue;
        }
        App held = std::move(apps[start]);
        std::size_t at = start;
        while (from[at] != start) {
            apps[at] = std::move(apps[from[at]]);
            const std::size_t next = from[at];
            from[at] = at;
            at = next;
        }
        apps[at] = std::move(held);
        from[at] = at;
    }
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

// The applications as rows; the chosen marks and the icons live here, an icon made only when a view asks for it.
class AppGrid::Model final : public QAbstractListModel {
public:
    Model(const std::vector<App>& apps, QWidget* owner) : apps_(apps), owner_(owner) {
        chosen_.assign(apps_.size(), false);
        icons_.resize(apps_.size());
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(apps_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        const auto row = static_cast<std::size_t>(index.row());
        const App& app = apps_[row];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return app.name;
        case Qt::UserRole:
            return app.url;
        case Qt::DecorationRole:
            if (!icons_[row]) {
                icons_[row] = QIcon(cellIcon(app, chosen_[row], accent_, owner_->devicePixelRatioF()));
                ++iconsMade_;
            }
            return *icons_[row];
        case Qt::BackgroundRole:
            return chosen_[row] ? QBrush(tint_) : QBrush(Qt::transparent);
        case Qt::TextAlignmentRole:
            return static_cast<int>(Qt::AlignHCenter | Qt::AlignTop);
        case Qt::SizeHintRole:
            return QSize(cellWidth, cellHeight);
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) {
            return Qt::NoItemFlags;
        }
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (chosen_[static_cast<std::size_t>(index.row())] || !full_) {
            flags |= Qt::ItemIsEnabled;
        }
        return flags;
    }

    // As sameApplication against every row, with each chosen URL's id and resolved path worked out once.
    void setChosen(const std::vector<QString>& chosen, bool full) {
        struct Named {
            QString url;
            QString id;
            QString path;
        };
        std::vector<Named> named;
        if (chosen.empty() && chosenCount_ == 0 && full == full_) {
            // Nothing chosen before or now (the chooser as it opens): no row changes.
            return;
        }
        if (!chosen.empty()) {
            indexRows();
        }
        for (const QString& url : chosen) {
            const QString path = pathOf(url);
            named.push_back(
                {url, path.isEmpty() ? QString() : idOf(path), path.isEmpty() ? QString() : resolved(path)});
        }
        for (std::size_t row = 0; row < apps_.size(); ++row) {
            const App& app = apps_[row];
            const bool now = !named.empty() && std::any_of(named.begin(), named.end(), [&](const Named& c) {
                if (c.path.isEmpty() || ids_[row].isEmpty()) {
                    return c.url == app.url;
                }
                return c.id == ids_[row] || c.path == app.path;
            });
            if (now != chosen_[row]) {
                chosen_[row] = now;
                chosenCount_ += now ? 1 : -1;
                icons_[row].reset();
            }
        }
        full_ = full;
        changedAll();
    }

    // The badge stands on the cells' background, so it takes the accent brought to 3:1 against that.
    void restyle(const QPalette& palette) {
        accent_ = Style::graphicAccent(palette, QPalette::Base);
        tint_ = accent_;
        tint_.setAlphaF(0.15F);
        for (auto& icon : icons_) {
            icon.reset();
        }
        changedAll();
    }

    int rowOf(const QString& url) const {
        indexRows();
        return rows_.value(url, -1);
    }
    int iconsMade() const { return iconsMade_; }

private:
    // The rows' desktop-file ids and the row of each URL, worked out the first time a choice or a lookup needs
    // them: an open chooser shows its cells long before that, and most opens never need them.
    void indexRows() const {
        if (indexed_) {
            return;
        }
        indexed_ = true;
        ids_.reserve(apps_.size());
        rows_.reserve(static_cast<qsizetype>(apps_.size()));
        for (std::size_t row = 0; row < apps_.size(); ++row) {
            const QString path = pathOf(apps_[row].url);
            // Empty for an entry that is no local file: it is then the same application only by its URL.
            ids_.push_back(path.isEmpty() ? QString() : idOf(path));
            rows_.insert(apps_[row].url, static_cast<int>(row));
        }
    }

    void changedAll() {
        if (!apps_.empty()) {
            Q_EMIT dataChanged(index(0), index(static_cast<int>(apps_.size()) - 1));
        }
    }

    const std::vector<App>& apps_;
    QWidget* owner_;
    mutable bool indexed_ = false;
    mutable std::vector<QString> ids_;
    mutable QHash<QString, int> rows_;
    std::vector<bool> chosen_;
    std::ptrdiff_t chosenCount_ = 0;
    mutable std::vector<std::optional<QIcon>> icons_;
    mutable int iconsMade_ = 0;
    bool full_ = false;
    QColor accent_;
    QColor tint_;
};

AppGrid::AppGrid(std::vector<App> all, QWidget* parent)
    : QWidget(parent), all_(std::move(all)), model_(new Model(all_, this)), filter_(new QSortFilterProxyModel(this)),
      search_(new QLineEdit(this)), cells_(new QListView(this)) {
    model_->setParent(this);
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

    filter_->setSourceModel(model_);
    filter_->setFilterRole(Qt::DisplayRole);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The filter looks at names only: marking a cell chosen never filters again.
    filter_->setDynamicSortFilter(false);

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
    // Thousands of cells are laid out a batch at a time between frames: the first rows show at once.
    cells_->setLayoutMode(QListView::Batched);
    cells_->setBatchSize(layoutBatch);
    cells_->setSelectionMode(QAbstractItemView::NoSelection);
    cells_->setFont(Style::font(Style::captionPixels));
    cells_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cells_->setModel(filter_);
    column->addWidget(cells_, 1);

    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { filter_->setFilterFixedString(trimmedBlanks(text)); });
    connect(cells_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.flags() & Qt::ItemIsEnabled) {
            Q_EMIT pressed(index.data(Qt::UserRole).toString());
        }
    });
    // Space presses the cell with the keyboard focus as a click does; Return is left to the dialog's default button.
    cells_->installEventFilter(this);
    connect(cells_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.flags() & Qt::ItemIsEnabled) {
            Q_EMIT activated(index.data(Qt::UserRole).toString());
        }
    });
    // Runs once now as well.
    Style::followPalette(cells_, [this] { model_->restyle(cells_->palette()); });
}

AppGrid::~AppGrid() = default;

bool AppGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cells_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = cells_->currentIndex();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && current.isValid()) {
            if (current.flags() & Qt::ItemIsEnabled) {
                Q_EMIT pressed(current.data(Qt::UserRole).toString());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppGrid::setChosen(const std::vector<QString>& chosen, bool full) {
    model_->setChosen(chosen, full);
}

int AppGrid::shownCount() const {
    return filter_->rowCount();
}

QModelIndex AppGrid::cell(const QString& url) const {
    const int row = model_->rowOf(url);
    return row < 0 ? QModelIndex() : filter_->mapFromSource(model_->index(row));
}

int AppGrid::iconsMade() const {
    return model_->iconsMade();
}

} // namespace ferlune
