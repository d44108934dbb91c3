/*
 * Builds two dialogs on AppGrid. The favourites editor keeps its state in chosen_, an ordered list
 * of desktop-entry URLs: grid presses, row remove buttons, move() and drags in the list all change
 * chosen_ and then call refresh(). refresh() rewrites the title, the Save button, the grid's marks
 * and every row of the list from chosen_. The list is a view rebuilt whole on each change, except
 * during a drag, whose result is read back afterwards. The chooser keeps one optional URL and
 * enables Open once a cell is pressed.
 */
#include "FavouritesEditor.h"

#include "UI/Controls/IconProvider.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/Style.h"

#include <QAbstractItemModel>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

// Of an application's icon in a row of the chosen list, square.
constexpr int rowIcon = 26;

} // namespace

// Members are initialised in declaration order, so all_ is filled before grid_ copies it. save_
// stays null until the buttons exist, which is why refresh() runs last.
FavouritesEditor::FavouritesEditor(const std::vector<std::string>& current, Applications& applications,
                                   const std::optional<std::string>& fileManager, QWidget* parent)
    : QDialog(parent), all_(AppGrid::displayOrder(applications, fileManager)), title_(new QLabel(this)),
      hint_(new QLabel(tr("Slide along the edge to move through them in this order, lift your finger to bring one to "
                          "the front. Drag to reorder."),
                       this)),
      list_(new QListWidget(this)), grid_(new AppGrid(all_, this)), save_(nullptr), cancel_(nullptr) {
    setWindowTitle(tr("Favourite apps"));
    setFixedSize(560, 620);
    // Only non-empty strings that parse as strict URLs are kept; the others in the stored list are
    // dropped silently, so a save writes the cleaned list.
    for (const std::string& text : current) {
        const QString url = QString::fromStdString(text);
        if (QUrl(url, QUrl::StrictMode).isValid() && !url.isEmpty()) {
            chosen_.push_back(url);
        }
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    title_->setFont(Style::font(Style::headlinePixels, QFont::DemiBold));
    column->addWidget(title_);
    hint_->setFont(Style::font(Style::calloutPixels));
    // The hint is longer than the column is wide; a QLabel would otherwise cut it off.
    hint_->setWordWrap(true);
    Style::setFaintText(hint_, Style::secondaryOpacity);
    column->addWidget(hint_);

    list_->setFixedHeight(200);
    // InternalMove lets a drag reorder rows only within the list; the new order reaches chosen_
    // only through readOrderFromList().
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(list_);
    // A drop moves the list's rows; the order is taken from them once the move has finished.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this] { QTimer::singleShot(0, this, [this] { readOrderFromList(); }); });

    column->addWidget(grid_, 1);
    connect(grid_, &AppGrid::pressed, this, &FavouritesEditor::press);

    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    save_ = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    save_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Fills the title, the list and the grid's marks for the starting list; this needs save_,
    // which is set just above.
    refresh();
}

// The chosen URLs as std::string in list order: the value run() hands back on Save.
std::vector<std::string> FavouritesEditor::result() const {
    std::vector<std::string> urls;
    for (const QString& url : chosen_) {
        urls.push_back(url.toStdString());
    }
    return urls;
}

void FavouritesEditor::press(const QString& url) {
    // Matching by sameApplication rather than by string lets a press on another URL of an already
    // chosen application remove it, along with every entry that names that application.
    const auto same = [&url](const QString& c) { return AppGrid::sameApplication(c, url); };
    if (std::any_of(chosen_.begin(), chosen_.end(), same)) {
        std::erase_if(chosen_, same);
    } else if (static_cast<int>(chosen_.size()) < limit) {
        chosen_.push_back(url);
    }
    refresh();
}

void FavouritesEditor::remove(const QString& url) {
    // Removes the entries equal to this exact URL string, the one captured by the row's button.
    std::erase(chosen_, url);
    refresh();
}

void FavouritesEditor::move(int from, int to) {
    const int count = static_cast<int>(chosen_.size());
    // Out-of-range or equal places are ignored without a refresh. Example: with [A, B, C], move(0,
    // 2) erases A, giving [B, C], then inserts it at 2, giving [B, C, A].
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return;
    }
    const QString url = chosen_[static_cast<std::size_t>(from)];
    chosen_.erase(chosen_.begin() + from);
    chosen_.insert(chosen_.begin() + to, url);
    refresh();
}

void FavouritesEditor::readOrderFromList() {
    std::vector<QString> order;
    for (int i = 0; i < list_->count(); ++i) {
        // The placeholder row shown for an empty list carries no URL and is skipped.
        const QString url = list_->item(i)->data(Qt::UserRole).toString();
        if (!url.isEmpty()) {
            order.push_back(url);
        }
    }
    // The new order is taken only when it holds as many URLs as chosen_. Otherwise chosen_ stays
    // as it was, and the refresh below redraws the list from it, undoing the drop.
    if (order.size() == chosen_.size()) {
        chosen_ = std::move(order);
    }
    refresh();
}

void FavouritesEditor::refresh() {
    // For example, three chosen gives "Your apps (3 of 6)".
    title_->setText(tr("Your apps (%1 of %2)").arg(chosen_.size()).arg(limit));
    save_->setEnabled(!chosen_.empty());
    // The grid counts as full at limit choices and then disables the cells not chosen.
    grid_->setChosen(chosen_, static_cast<int>(chosen_.size()) >= limit);

    // Every row widget is made anew, so each row's number and remove button match chosen_ after
    // any change.
    list_->clear();
    if (chosen_.empty()) {
        auto* item = new QListWidgetItem(tr("Click the apps below to add them."), list_);
        // Enabled but neither selectable nor draggable, so the placeholder cannot be moved.
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(Style::secondary());
        return;
    }
    for (std::size_t row = 0; row < chosen_.size(); ++row) {
        const QString url = chosen_[row];
        auto* item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, url);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        auto* rowWidget = new QWidget;
        auto* layout = new QHBoxLayout(rowWidget);
        layout->setContentsMargins(6, 2, 6, 2);
        layout->setSpacing(10);
        // Numbers are the rows' places now: they follow every move and removal.
        auto* number = new QLabel(QString::number(row + 1), rowWidget);
        number->setFixedWidth(16);
        Style::setFaintText(number, Style::secondaryOpacity);
        layout->addWidget(number);
        auto* icon = new QLabel(rowWidget);
        // The icon comes from the first installed application that is the same application as the
        // URL. When none matches, an empty icon name is passed on.
        const auto app = std::find_if(all_.begin(), all_.end(),
                                      [&url](const AppGrid::App& a) { return AppGrid::sameApplication(a.url, url); });
        const QString iconName = app != all_.end() ? app->icon : QString();
        // The pixmap is made at device pixels and tagged with the ratio so it fills 26 logical
        // pixels sharply. At ratio 1.5 that is 26 × 1.5 = 39 pixels.
        const qreal ratio = devicePixelRatioF();
        QPixmap picture = IconProvider::appIcon(iconName, static_cast<int>(std::lround(rowIcon * ratio)));
        picture.setDevicePixelRatio(ratio);
        icon->setPixmap(picture);
        icon->setFixedSize(rowIcon, rowIcon);
        icon->setScaledContents(true);
        layout->addWidget(icon);
        layout->addWidget(new QLabel(applicationName(url), rowWidget));
        layout->addStretch(1);
        auto* removeButton = new QToolButton(rowWidget);
        removeButton->setAutoRaise(true);
        removeButton->setIcon(IconProvider::symbolIcon(QStringLiteral("xmark.circle.fill"), Style::secondary()));
        removeButton->setAccessibleName(tr("Remove app"));
        removeButton->setToolTip(tr("Remove app"));
        // Removal goes by URL: the row's place may have changed since it was drawn.
        connect(removeButton, &QToolButton::clicked, this, [this, url] { remove(url); });
        layout->addWidget(removeButton);
        // A width of 0 leaves the width to the list; each row is 34 pixels tall.
        item->setSizeHint(QSize(0, 34));
        list_->setItemWidget(item, rowWidget);
    }
}

std::optional<std::vector<std::string>> FavouritesEditor::run(const std::vector<std::string>& current,
                                                              Applications& applications,
                                                              const std::optional<std::string>& fileManager,
                                                              QWidget* parent) {
    // Returns the new list only when Save accepted the dialog; Cancel or closing the window yields
    // none.
    FavouritesEditor editor(current, applications, fileManager, parent);
    if (ModalDialog::run(editor) != QDialog::Accepted) {
        return std::nullopt;
    }
    return editor.result();
}

AppChooser::AppChooser(Applications& applications, const std::optional<std::string>& fileManager, QWidget* parent)
    : QDialog(parent), grid_(new AppGrid(AppGrid::displayOrder(applications, fileManager), this)), open_(nullptr) {
    setWindowTitle(tr("Open app"));
    resize(560, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(grid_, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    open_ = buttons->addButton(tr("Open"), QDialogButtonBox::AcceptRole);
    open_->setDefault(true);
    open_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    connect(grid_, &AppGrid::pressed, this, &AppChooser::press);
    // Activating a cell chooses it and accepts at once, without going through Open.
    connect(grid_, &AppGrid::activated, this, [this](const QString& url) {
        press(url);
        accept();
    });
    // Starts with no cell marked and none disabled.
    grid_->setChosen({}, false);
}

void AppChooser::press(const QString& url) {
    choice_ = url;
    // Each press replaces the previous choice; the grid then marks only this URL.
    grid_->setChosen({url}, false);
    open_->setEnabled(true);
}

std::optional<std::string> AppChooser::run(Applications& applications, const std::optional<std::string>& fileManager,
                                           QWidget* parent) {
    AppChooser chooser(applications, fileManager, parent);
    // A dialog accepted without a choice still yields none.
    if (ModalDialog::run(chooser) != QDialog::Accepted || !chooser.choice()) {
        return std::nullopt;
    }
    return chooser.choice()->toStdString();
}

} // namespace ferlune
