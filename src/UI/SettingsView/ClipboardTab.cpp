#include "ClipboardTab.h"

#include "Core/SettingsStore.h"
#include "GroupedForm.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/KeyboardFocus.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/Overlays/ClipPreviews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace ferlune {

namespace {

constexpr int sourceIconSize = 18;
constexpr int starSize = 14;
const QColor starYellow{0xf5, 0xb8, 0x00};
const char* const rowLabelName = "clipLabel";
const char* const rowStarName = "clipStar";

// The favourites list, its room beyond the rows half above and half below them, on the section's own colour: below
// the last row alone it read as an empty row.
class PaddedList : public QListWidget {
public:
    PaddedList(int padding, QWidget* parent) : QListWidget(parent) {
        setViewportMargins(0, padding / 2, 0, padding - padding / 2);
    }
};

} // namespace

ClipFavourites::ClipFavourites(ClipboardHistory& history, QWidget* parent) : QWidget(parent), history_(history) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(FormText::headline(tr("Favourites"), this));
    hint_ = FormText::caption(tr("Star something you copied to keep it here. Favourites stay after quitting and "
                                 "come first on the wheel."),
                              this);
    layout->addWidget(hint_);
    list_ = new PaddedList(listPadding, this);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setAccessibleName(tr("Favourites"));
    // Empty, or without a current row, the list itself draws no focus.
    KeyboardFocus::ringWhenFocused(list_);
    layout->addWidget(list_);
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this, [this] { listReordered(); });

    recentHeading_ = FormText::headline(tr("Recently copied"), this);
    recentHeading_->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(recentHeading_);
    auto* recent = new QWidget(this);
    recentLayout_ = new QVBoxLayout(recent);
    recentLayout_->setContentsMargins(0, 0, 0, 0);
    recentLayout_->setSpacing(4);
    layout->addWidget(recent);

    pinnedWatch_ = history_.pinned.subscribe([this](const std::vector<Clip>&) {
        if (isVisible()) {
            refreshFavourites();
            // Only the stars of "Recently copied" follow the favourites.
            refreshRecent();
        }
    });
    recentWatch_ = history_.recent.subscribe([this](const std::vector<Clip>&) {
        if (isVisible()) {
            refreshRecent();
        }
    });
}

void ClipFavourites::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshFavourites();
    refreshRecent();
}

void ClipFavourites::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    release();
}

// The rows hold their clips, and a clip may hold many megabytes.
void ClipFavourites::release() {
    listed_.clear();
    {
        const QSignalBlocker blocker(list_->model());
        list_->clear();
    }
    for (QWidget* old : recentRows_) {
        recentLayout_->removeWidget(old);
        old->deleteLater();
    }
    recentRows_.clear();
    recentIds_.clear();
}

QString ClipFavourites::label(const Clip& clip) {
    if (!clip.item.isText()) {
        return tr("Image");
    }
    // Ninety characters of even the longest kind (an emoji with its modifiers) fit in the first few kilobytes.
    const std::string_view whole = clip.item.bytes();
    const std::string_view start = ClipPreviews::prefix(whole, ClipPreviews::shownBytes);
    const bool cut = start.size() < whole.size();
    QString text = QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size()));
    // A line ends in LF, CR LF (Windows programs, web pages) or a lone CR: each is one mark.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (!cut && end > begin && blank(text[end - 1])) {
        --end;
    }
    text = text.mid(begin, end - begin);
    // Characters as the reader sees them: an accented letter or an emoji is one, whatever its code units.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cutAt = -1;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == labelCharacters) {
            cutAt = graphemes.position();
        }
        if (count > labelCharacters) {
            return text.left(cutAt) + QStringLiteral("…");
        }
    }
    return cut ? text + QStringLiteral("…") : text;
}

int ClipFavourites::listHeight(std::size_t count) {
    if (count == 0) {
        return 0;
    }
    return std::min(rowHeight * static_cast<int>(count) + listPadding, listMaximum);
}

QToolButton* ClipFavourites::star(QWidget* row) {
    return row->findChild<QToolButton*>(rowStarName);
}

ElidedLabel* ClipFavourites::rowLabel(QWidget* row) {
    return row->findChild<ElidedLabel*>(rowLabelName);
}

QWidget* ClipFavourites::favouriteRow(int index) const {
    return list_->itemWidget(list_->item(index));
}

QWidget* ClipFavourites::row(const Clip& clip) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(8);
    if (clip.source) {
        const auto entry = DesktopEntry::read(*clip.source);
        auto* icon = new QLabel(widget);
        icon->setFixedSize(sourceIconSize, sourceIconSize);
        icon->setScaledContents(true);
        icon->setPixmap(
            IconProvider::appIcon(entry ? QString::fromStdString(entry->icon) : QString(), sourceIconSize * 2));
        layout->addWidget(icon);
    }
    // Shortened with "…" to the width left, rather than widening the page or cutting through a letter.
    auto* text = new ElidedLabel(widget);
    text->setObjectName(rowLabelName);
    text->setText(label(clip));
    layout->addWidget(text, 1);
    auto* starButton = new QToolButton(widget);
    starButton->setObjectName(rowStarName);
    starButton->setAutoRaise(true);
    starButton->setIconSize(QSize(starSize, starSize));
    setStarred(starButton, history_.isPinned(clip));
    layout->addWidget(starButton);
    // The clip is copied: the lists it came from may be replaced before the click.
    connect(starButton, &QToolButton::clicked, this, [this, clip] { history_.togglePin(clip); });
    return widget;
}

void ClipFavourites::setStarred(QToolButton* button, bool pinned) {
    if (button->property("starred").isValid() && button->property("starred").toBool() == pinned) {
        return;
    }
    button->setProperty("starred", pinned);
    QIcon& icon = pinned ? starredIcon_ : unstarredIcon_;
    if (icon.isNull()) {
        icon = QIcon(IconProvider::symbol(pinned ? QStringLiteral("star.fill") : QStringLiteral("star"), starSize * 2,
                                          pinned ? starYellow : Style::secondary()));
    }
    button->setIcon(icon);
    button->setToolTip(pinned ? tr("Remove from favourites") : tr("Add to favourites"));
    button->setAccessibleName(button->toolTip());
}

void ClipFavourites::refreshFavourites() {
    const std::vector<Clip>& pinned = history_.pinned.value();
    std::vector<Uuid> ids;
    for (const Clip& clip : pinned) {
        ids.push_back(clip.id);
    }
    hint_->setVisible(pinned.empty());
    list_->setFixedHeight(listHeight(pinned.size()));
    // An empty list is no place to stop at with Tab.
    list_->setFocusPolicy(pinned.empty() ? Qt::NoFocus : Qt::StrongFocus);
    if (ids == listed_) {
        return;
    }
    // A star adds a favourite at the end and an unstar removes one: only those rows change. Any other change (a
    // new order) lists them all again.
    std::vector<Uuid> kept;
    std::copy_if(listed_.begin(), listed_.end(), std::back_inserter(kept),
                 [&](const Uuid& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    const bool onlyAddedOrRemoved = static_cast<int>(listed_.size()) == list_->count() && kept.size() <= ids.size() &&
                                    std::equal(kept.begin(), kept.end(), ids.begin());
    if (onlyAddedOrRemoved) {
        for (int i = list_->count() - 1; i >= 0; --i) {
            if (std::find(ids.begin(), ids.end(), listed_[static_cast<std::size_t>(i)]) == ids.end()) {
                delete list_->takeItem(i);
            }
        }
    } else {
        const QSignalBlocker blocker(list_->model());
        list_->clear();
    }
    for (std::size_t i = static_cast<std::size_t>(list_->count()); i < pinned.size(); ++i) {
        const Clip& clip = pinned[i];
        auto* item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, QString::fromStdString(clip.id.string()));
        item->setSizeHint(QSize(0, rowHeight));
        list_->setItemWidget(item, row(clip));
    }
    listed_ = ids;
}

void ClipFavourites::refreshRecent() {
    const std::vector<Clip>& recent = history_.recent.value();
    recentHeading_->setVisible(!recent.empty());
    const std::size_t shown = std::min(recent.size(), recentShown);
    // Rows of clips still shown stay as they are, but for their stars; the others go later, not now: the click
    // that changed the lists may come from one of them.
    std::vector<QWidget*> rows;
    std::vector<Uuid> ids;
    for (std::size_t i = 0; i < shown; ++i) {
        const Clip& clip = recent[i];
        auto found = std::find(recentIds_.begin(), recentIds_.end(), clip.id);
        QWidget* widget = nullptr;
        if (found != recentIds_.end()) {
            const auto at = static_cast<std::size_t>(found - recentIds_.begin());
            widget = std::exchange(recentRows_[at], nullptr);
            setStarred(star(widget), history_.isPinned(clip));
        } else {
            widget = row(clip);
        }
        rows.push_back(widget);
        ids.push_back(clip.id);
    }
    for (QWidget* old : recentRows_) {
        if (old != nullptr) {
            recentLayout_->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (recentLayout_->indexOf(rows[i]) != static_cast<int>(i)) {
            recentLayout_->removeWidget(rows[i]);
            recentLayout_->insertWidget(static_cast<int>(i), rows[i]);
        }
    }
    recentRows_ = std::move(rows);
    recentIds_ = std::move(ids);
}

void ClipFavourites::listReordered() {
    // The list moved its items; the favourites follow in the list's new order.
    std::vector<Clip> reordered;
    const std::vector<Clip>& pinned = history_.pinned.value();
    for (int i = 0; i < list_->count(); ++i) {
        const QString id = list_->item(i)->data(Qt::UserRole).toString();
        const auto found = std::find_if(pinned.begin(), pinned.end(), [&](const Clip& clip) {
            return QString::fromStdString(clip.id.string()) == id;
        });
        if (found != pinned.end()) {
            reordered.push_back(*found);
        }
    }
    if (reordered.size() != pinned.size()) {
        return;
    }
    // The moved rows lose their widgets; rebuilding them follows from the new order.
    listed_.clear();
    history_.pinned.set(std::move(reordered));
    history_.savePinned();
}

ClipboardTab::ClipboardTab(SettingsStore& store, ClipboardHistory& history, QWidget* parent)
    : QWidget(parent), store_(store), history_(history) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);

    auto* top = form->addSection(
        {}, tr("Set an edge to Clipboard history: slide to see what you copied, lift to paste it. What you copy "
               "stays in memory only and is forgotten when Ferlune quits. Only the favourites you star are kept on "
               "this computer. Passwords copied from password managers are never kept."));
    switch_ = top->addToggle(tr("Remember what I copy (last 20, in memory only)"));
    buttons_ = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttons_);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    clear_ = new QPushButton(tr("Clear clipboard history"), buttons_);
    deleteAll_ = new QPushButton(tr("Delete all favourites"), buttons_);
    Style::setToneText(deleteAll_, Style::Tone::danger);
    buttonLayout->addWidget(clear_);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(deleteAll_);
    top->addRow(buttons_);
    problem_ = FormText::caption(QString(), this);
    Style::setToneText(problem_, Style::Tone::danger);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addRow(problem_);

    auto* list = form->addSection();
    favourites_ = new ClipFavourites(history_);
    list->addRow(favourites_);
    form->finish();

    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        editSettings(store_, [on](Settings& s) { s.general.clipboardHistory = on; });
        refresh();
    });
    connect(clear_, &QPushButton::clicked, this, [this] { history_.recent.set({}); });
    connect(deleteAll_, &QPushButton::clicked, this, [this] { confirmDeleteAll(); });

    settingsWatch_ = store_.subscribe([this](const Settings&) { refresh(); });
    pinnedWatch_ = history_.pinned.subscribe([this](const std::vector<Clip>&) { refresh(); });
    problemWatch_ = history_.pinnedProblem.subscribe([this](const auto&) { refresh(); });
    refresh();
}

QString ClipboardTab::problemText(const ClipboardHistory::PinnedProblem& problem) {
    using Kind = ClipboardHistory::PinnedProblem::Kind;
    const QString file = QString::fromStdString(problem.file.string());
    const QString reason = QString::fromStdString(problem.reason);
    switch (problem.kind) {
    case Kind::unreadable:
        return tr("Your favourites could not be read from %1 (%2). Favourites you star now are not kept until that "
                  "file can be read, or until you delete all favourites.")
            .arg(file, reason);
    case Kind::setAside:
        return tr("Your favourites in %1 could not be read (%2). The file was copied to %3.")
            .arg(file, reason, QString::fromStdString(problem.copiedTo.value_or(std::filesystem::path()).string()));
    case Kind::notSaved:
        return tr("Your favourites could not be saved to %1 (%2).").arg(file, reason);
    case Kind::notDeleted:
        return tr("The favourites file %1 could not be deleted (%2).").arg(file, reason);
    }
    return {};
}

void ClipboardTab::refresh() {
    const bool on = store_.settings().general.clipboardHistory;
    const auto& problem = history_.pinnedProblem.value();
    // Deleting every favourite is how a file that cannot be read is given up.
    const bool deletable = !history_.pinned.value().empty() ||
                           (problem && (problem->kind == ClipboardHistory::PinnedProblem::Kind::unreadable ||
                                        problem->kind == ClipboardHistory::PinnedProblem::Kind::notDeleted));
    {
        const QSignalBlocker blocker(switch_);
        switch_->setChecked(on);
    }
    buttons_->setVisible(on || deletable);
    clear_->setVisible(on);
    deleteAll_->setVisible(deletable);
    problem_->setText(problem ? problemText(*problem) : QString());
    problem_->setVisible(problem.has_value());
}

void ClipboardTab::confirmDeleteAll() {
    QMessageBox box(QMessageBox::Warning, tr("Delete all favourites?"), tr("Delete all favourites?"),
                    QMessageBox::NoButton, this);
    box.setInformativeText(tr("They are removed from this computer. This cannot be undone."));
    QPushButton* confirm = box.addButton(tr("Delete all favourites"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    ModalDialog::run(box);
    if (box.clickedButton() == confirm) {
        history_.clearPinned();
    }
}

} // namespace ferlune
