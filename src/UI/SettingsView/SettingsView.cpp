#include "SettingsView.h"

#include "AppsTab.h"
#include "CalibrateTab.h"
#include "CallTab.h"
#include "ClipboardTab.h"
#include "Core/UserDefaults.h"
#include "FeelTab.h"
#include "GeneralTab.h"
#include "GesturesTab.h"
#include "GroupedForm.h"
#include "IconTile.h"
#include "PresetsTab.h"
#include "UI/Controls/KeyboardFocus.h"
#include "UI/Controls/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace ferlune {

namespace {

constexpr int sidebarTile = 22;
constexpr int headerTile = 36;
constexpr int headingHeight = 34;
constexpr int firstHeadingHeight = 24;
constexpr int pageIdRole = Qt::UserRole;

// The tiles' colours, one per page.
const QColor blue{0x2f, 0x7c, 0xf6};
const QColor indigo{0x58, 0x56, 0xd6};
const QColor purple{0xa0, 0x4d, 0xd9};
const QColor teal{0x2b, 0xa5, 0xb5};
const QColor green{0x34, 0xb0, 0x5a};
const QColor orange{0xf2, 0x8c, 0x1c};
const QColor gray{0x8a, 0x8a, 0x91};
const QColor pink{0xe8, 0x4a, 0x7f};

// The list of pages under their group headings. The keys move between pages only: a heading is never current, so
// the highlight stays on a page.
class Sidebar : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const int from = currentRow();
        const int to = QListWidget::moveCursor(action, modifiers).row();
        if (to < 0) {
            return currentIndex();
        }
        // The nearest page in the direction of travel; at the end of the list (Home onto the first heading), the
        // nearest page back toward where the cursor was.
        const int travel = to < from ? -1 : 1;
        for (int direction : {travel, -travel}) {
            for (int row = to; row >= 0 && row < count(); row += direction) {
                if (item(row)->data(pageIdRole).isValid()) {
                    return indexFromItem(item(row));
                }
            }
        }
        return currentIndex();
    }
};

// The page view inside its inset.
QWidget* inset(QWidget* page, QMargins margins) {
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins);
    layout->addWidget(page);
    return frame;
}

} // namespace

SettingsView::SettingsView(SettingsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setMinimumSize(minimumWidth, minimumHeight);
    resize(windowWidth, windowHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sidebar_ = new Sidebar(this);
    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setIconSize(QSize(sidebarTile, sidebarTile));
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setSpacing(1);
    sidebar_->setAccessibleName(tr("Pages"));
    layout->addWidget(sidebar_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    Style::setFaintText(divider, 0.15);
    layout->addWidget(divider);

    auto* detail = new QWidget(this);
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(detail);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 20, 24, 6);
    headerRow->setSpacing(12);
    headerTile_ = new IconTile({}, {}, headerTile, header);
    headerRow->addWidget(headerTile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(header);
    title_->setFont(Style::font(FormText::title2Pixels, QFont::DemiBold));
    subtitle_ = new QLabel(header);
    subtitle_->setWordWrap(true);
    Style::setFaintText(subtitle_, Style::secondaryOpacity);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    headerRow->addLayout(texts, 1);
    column->addWidget(header);

    scroll_ = new QScrollArea(detail);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A tab stop of its own: the arrow keys scroll the page.
    KeyboardFocus::ringWhenFocused(scroll_);
    column->addWidget(scroll_, 1);
    layout->addWidget(detail, 1);

    buildSidebar();
    showSelected();
    KeyboardFocus::clickOnReturn(this);
}

SettingsView::~SettingsView() = default;

std::vector<SettingsView::Group> SettingsView::groups() {
    return {
        {tr("Trackpad"),
         {
             {"gestures", tr("Gestures"), "hand.draw.fill", blue,
              tr("What each edge and corner does. Click a name to change it.")},
             {"presets", tr("Presets"), "square.grid.3x2.fill", indigo,
              tr("Ready-made setups for all eight edges and corners, and the ones you saved.")},
             {"apps", tr("Apps"), "square.grid.2x2.fill", purple,
              tr("Different edges in a single app, for example LibreOffice Impress or your browser.")},
             {"feel", tr("Feel"), "slider.horizontal.3", teal,
              tr("How wide the edges are, how fast they react and what they show.")},
         }},
        {tr("Features"),
         {
             {"calls", tr("Calls"), "video.fill", green,
              tr("Microphone, badge and a different setup while you are in a call.")},
             {"clipboard", tr("Clipboard"), "doc.on.clipboard.fill", orange,
              tr("What you copied, one slide away, and the favourites you keep.")},
         }},
        // The product's name, never translated.
        {QStringLiteral("Ferlune"),
         {
             {"general", tr("General"), "gearshape.fill", gray,
              tr("Login, pauses, updates, permission and your settings file.")},
             {"calibrate", tr("Test"), "scope", pink,
              tr("Touch the trackpad and see why Ferlune did or did not react.")},
         }},
    };
}

const QStringList& SettingsView::pageIDs() {
    static const QStringList ids = [] {
        QStringList all;
        for (const Group& group : groups()) {
            for (const Page& entry : group.pages) {
                all << entry.id;
            }
        }
        return all;
    }();
    return ids;
}

SettingsView::Page SettingsView::page() const {
    const QString tab = services_.defaults.stringValue(tabKey).value_or(QString::fromLatin1(defaultTab));
    const auto all = groups();
    for (const Group& group : all) {
        for (const Page& candidate : group.pages) {
            if (candidate.id == tab) {
                return candidate;
            }
        }
    }
    return all.front().pages.front();
}

void SettingsView::buildSidebar() {
    const qreal ratio = devicePixelRatioF();
    std::vector<QListWidgetItem*> headings;
    for (const Group& group : groups()) {
        auto* heading = new QListWidgetItem(group.title, sidebar_);
        // Neither clicks nor keys make a heading current.
        heading->setFlags(Qt::NoItemFlags);
        heading->setFont(Style::font(FormText::captionPixels, QFont::DemiBold));
        // Room above every heading, more above all but the first, so that each group stands apart from the rows
        // before it.
        heading->setSizeHint(QSize(0, headings.empty() ? firstHeadingHeight : headingHeight));
        heading->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
        headings.push_back(heading);
        for (const Page& entry : group.pages) {
            auto* row = new QListWidgetItem(QIcon(IconTile::render(entry.symbol, entry.color, sidebarTile, ratio)),
                                            entry.title, sidebar_);
            row->setData(pageIdRole, entry.id);
            row->setSizeHint(QSize(0, sidebarTile + 10));
        }
    }
    // The headings are dimmed list text, which follows a switch between light and dark.
    Style::followPalette(sidebar_, [this, headings] {
        QColor dimmed = sidebar_->palette().color(QPalette::Text);
        dimmed.setAlphaF(static_cast<float>(Style::secondaryOpacity));
        for (QListWidgetItem* heading : headings) {
            heading->setForeground(dimmed);
        }
    });
    // Only the user's own picks reach here: every selection made by the view runs under a signal blocker.
    connect(sidebar_, &QListWidget::currentItemChanged, this, [this] { userPicked(); });
}

void SettingsView::userPicked() {
    const QListWidgetItem* item = sidebar_->currentItem();
    if (item == nullptr || !item->data(pageIdRole).isValid()) {
        return;
    }
    services_.defaults.setValue(tabKey, item->data(pageIdRole).toString());
    showSelected();
}

void SettingsView::showSelected() {
    const Page shown = page();
    {
        const QSignalBlocker blocker(sidebar_);
        for (int row = 0; row < sidebar_->count(); ++row) {
            QListWidgetItem* item = sidebar_->item(row);
            if (item->data(pageIdRole).toString() == shown.id) {
                sidebar_->setCurrentItem(item);
            }
        }
    }
    headerTile_->setTile(shown.symbol, shown.color);
    title_->setText(shown.title);
    subtitle_->setText(shown.subtitle);

    const SettingsServices& s = services_;
    QWidget* view = nullptr;
    if (shown.id == "presets") {
        view = inset(new PresetsTab(s.store), QMargins(20, 10, 20, 10));
    } else if (shown.id == "apps") {
        view = inset(new AppsTab(s), QMargins(14, 14, 14, 14));
    } else if (shown.id == "feel") {
        view = new FeelTab(s.store, s.coordinator);
    } else if (shown.id == "calls") {
        view = new CallTab(s.store, s.coordinator);
    } else if (shown.id == "clipboard") {
        view = new ClipboardTab(s.store, s.history);
    } else if (shown.id == "general") {
        view = new GeneralTab(s);
    } else if (shown.id == "calibrate") {
        view = inset(new CalibrateTab(s.store, s.coordinator, s.soundServer), QMargins(20, 20, 20, 20));
    } else {
        view = new GesturesTab(s.store, s.coordinator, s.slotMenus);
    }
    // Replacing the scroll area's widget deletes the previous page with all it kept for itself.
    content_ = view;
    scroll_->setWidget(view);
}

} // namespace ferlune
