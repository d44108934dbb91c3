/*
 * Shows one row per application with a volume slider and a percentage, fed by the AppVolume
 * service and updated in place. Showing the card starts a refresh cycle. reload asks the service
 * for the current players, and listed merges them with the stored levels, adding silent
 * applications whose level is still stored, into players_ and levels_. showRows then reconciles
 * rows_ with that list. Dragging a slider goes through moved, which updates levels_ and the label
 * at once, forwards the level to the service and records a failure in failed_. Callbacks carry a
 * lifetime token, so answers that arrive after destruction are ignored.
 */
#include "AppVolumeCard.h"

#include "Core/ProblemList.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/WheelGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

// Side of the square application icon in each row, in pixels; used both to request the pixmap and
// to fix the label's size.
constexpr int appIconSize = 20;

} // namespace

// The widgets of one application's row. widget is the parent of the others, so deleting it deletes
// the name, slider and percent label with it.
struct AppVolumeCard::Row {
    QWidget* widget = nullptr;
    ElidedLabel* name = nullptr;
    QSlider* slider = nullptr;
    QLabel* percent = nullptr;
};

// The content widget is created here and handed to Card, which takes it as its child; everything
// below is laid out inside it.
AppVolumeCard::AppVolumeCard(AppVolume& service, Executor& main, RunningName runningName, QWidget* parent)
    : Card(new QWidget, parent), service_(service), main_(main), runningName_(std::move(runningName)) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* symbol = new QLabel(content());
    Style::setSymbol(symbol, QStringLiteral("speaker.wave.2.bubble"), Style::bodyPixels);
    auto* title = new QLabel(tr("Volume per app"), content());
    title->setFont(Style::font(Style::bodyPixels, QFont::DemiBold));
    auto* experimental = new QLabel(tr("experimental"), content());
    Style::setFaintText(experimental, Style::secondaryOpacity);
    reset_ = new QPushButton(tr("All to 100%"), content());
    reset_->setAutoDefault(false);
    // Resetting asks the service, then lists again so the sliders and the button's visibility
    // follow the new stored levels.
    connect(reset_, &QPushButton::clicked, this, [this] {
        service_.resetAll();
        reload();
    });
    header->addWidget(symbol);
    header->addWidget(title);
    header->addWidget(experimental);
    header->addStretch(1);
    header->addWidget(reset_);
    column->addLayout(header);

    notice_ = new QLabel(content());
    Style::setFaintText(notice_, Style::secondaryOpacity);
    column->addWidget(notice_);

    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setSpacing(8);
    column->addLayout(rowsColumn_);

    failure_ = new QLabel(content());
    failure_->setWordWrap(true);
    Style::setToneText(failure_, Style::Tone::warning);
    column->addWidget(failure_);

    // With no players yet, this first pass shows the empty-list notice (or the sound server
    // problem) and hides the reset button.
    showRows();
}

// The timer is cancelled first so no refresh is posted while the lifetime ends. Ending the
// lifetime makes every token already handed to the service report dead, so late listings and
// failures never touch this card.
AppVolumeCard::~AppVolumeCard() {
    timer_.cancel();
    lifetime_.end();
}

QString AppVolumeCard::percentText(double level) {
    // Scales to percent and rounds half away from zero: 0.125 gives 12.5, rounded to 13, shown as
    // "13%"; 0.4567 gives "46%".
    return QString::number(std::lround(level * 100)) + QLatin1Char('%');
}

// Null when no row exists for that application.
QSlider* AppVolumeCard::slider(const std::string& bundleID) const {
    const auto row = rows_.find(bundleID);
    return row == rows_.end() ? nullptr : row->second->slider;
}

QLabel* AppVolumeCard::percent(const std::string& bundleID) const {
    const auto row = rows_.find(bundleID);
    return row == rows_.end() ? nullptr : row->second->percent;
}

// An application with no known level counts as untouched, at 1.0.
double AppVolumeCard::levelOf(const std::string& bundleID) const {
    const auto level = levels_.find(bundleID);
    return level == levels_.end() ? 1.0 : level->second;
}

// Lists at once when shown rather than waiting a full interval, then starts the repeating timer.
void AppVolumeCard::showEvent(QShowEvent* event) {
    Card::showEvent(event);
    reload();
    schedule();
}

// Stops the periodic listing while hidden; showing the card again restarts it.
void AppVolumeCard::hideEvent(QHideEvent* event) {
    Card::hideEvent(event);
    timer_.cancel();
}

// Each run posts itself again, so listings repeat every refreshInterval until the timer is
// cancelled. Cancelling first keeps at most one task pending.
void AppVolumeCard::schedule() {
    timer_.cancel();
    timer_ = main_.postAfter(refreshInterval, lifetime_, [this] {
        reload();
        schedule();
    });
}

void AppVolumeCard::reload() {
    // The token is taken now, so the answer is used only if the card still lives when it arrives.
    service_.players([this, lifetime = lifetime_.token()](std::vector<AppVolume::Player> playing) {
        if (lifetime.alive()) {
            listed(std::move(playing));
        }
    });
}

void AppVolumeCard::listed(std::vector<AppVolume::Player> playing) {
    // Stored levels are keyed by application identifier. Any application with a stored level that
    // is not playing is appended after the players, so its slider stays reachable.
    const std::map<std::string, double>& stored = service_.volumes.value();
    for (const auto& [bundleID, level] : stored) {
        const bool listed = std::any_of(playing.begin(), playing.end(),
                                        [&](const AppVolume::Player& p) { return p.bundleID == bundleID; });
        if (!listed) {
            // Silent, but still lowered: it stays in the list so that it can be put back.
            const std::optional<std::string> name = runningName_ ? runningName_(bundleID) : std::nullopt;
            playing.push_back({bundleID, name && !name->empty() ? *name : bundleID});
        }
    }
    players_ = std::move(playing);
    // Rebuilt from scratch on each listing, so applications that left the list lose their level
    // here; players without a stored level get 1.0.
    levels_.clear();
    for (const AppVolume::Player& player : players_) {
        const auto level = stored.find(player.bundleID);
        levels_[player.bundleID] = level == stored.end() ? 1.0 : level->second;
    }
    // The row being dragged keeps the value under the finger; its drag decides the stored level.
    for (const auto& [bundleID, row] : rows_) {
        // Only a held row that is still listed is overridden, and the slider's place is converted
        // back to a level: position 457 gives 0.457.
        if (row->slider->isSliderDown() && levels_.count(bundleID) != 0) {
            levels_[bundleID] = static_cast<double>(row->slider->sliderPosition()) / sliderScale;
        }
    }
    showRows();
}

void AppVolumeCard::showRows() {
    // Rows are kept by application: a listing updates them in place and never rebuilds the slider under a finger.
    for (auto it = rows_.begin(); it != rows_.end();) {
        const bool listed = std::any_of(players_.begin(), players_.end(),
                                        [&](const AppVolume::Player& p) { return p.bundleID == it->first; });
        // A row whose application vanished is kept while its slider is held, so the drag is not
        // torn away; it is removed on a later pass once released.
        if (listed || it->second->slider->isSliderDown()) {
            ++it;
            continue;
        }
        // Deleting the row's widget removes its children and takes it out of the layout before the
        // map entry goes.
        delete it->second->widget;
        it = rows_.erase(it);
    }
    int position = 0;
    for (const AppVolume::Player& player : players_) {
        // operator[] makes an empty entry for a new application, which the block below fills.
        std::unique_ptr<Row>& row = rows_[player.bundleID];
        if (!row) {
            row = std::make_unique<Row>();
            row->widget = new QWidget(content());
            auto* layout = new QHBoxLayout(row->widget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            auto* icon = new QLabel(row->widget);
            icon->setPixmap(IconProvider::appIcon(QString::fromStdString(player.bundleID), appIconSize));
            icon->setFixedSize(appIconSize, appIconSize);
            row->name = new ElidedLabel(row->widget);
            row->name->setFixedWidth(nameWidth);
            row->slider = new QSlider(Qt::Horizontal, row->widget);
            // The range 0 to 1000 maps the level at a resolution of 0.001; the page step of 100
            // moves the level by 10%.
            row->slider->setRange(0, sliderScale);
            row->slider->setPageStep(sliderScale / 10);
            ignoreWheelUnlessFocused(row->slider);
            row->percent = new QLabel(row->widget);
            row->percent->setFont(Style::monospacedDigits(Style::bodyPixels));
            row->percent->setFixedWidth(percentWidth);
            row->percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            layout->addWidget(icon);
            layout->addWidget(row->name);
            layout->addWidget(row->slider, 1);
            layout->addWidget(row->percent);
            const std::string bundleID = player.bundleID;
            // The identifier is copied into the lambda, so the connection does not depend on the
            // Player that the next listing replaces. actionTriggered fires for user moves, not for
            // the setValue below.
            connect(row->slider, &QSlider::actionTriggered, this, [this, bundleID](int) { moved(bundleID); });
        }
        row->name->setText(QString::fromStdString(player.name));
        row->slider->setAccessibleName(tr("Volume of %1").arg(QString::fromStdString(player.name)));
        // Inserting at the running position orders the rows as players_ is ordered: playing
        // applications first, then silent lowered ones.
        rowsColumn_->insertWidget(position++, row->widget);
        row->widget->show();
        const double level = levelOf(player.bundleID);
        // A held slider is left where the finger is. Otherwise the level is converted, for example
        // 0.4567 to 457, with signals blocked so showing a level emits nothing.
        if (!row->slider->isSliderDown()) {
            const QSignalBlocker blocker(row->slider);
            row->slider->setValue(static_cast<int>(std::lround(level * sliderScale)));
        }
        // For a held slider, levels_ already holds its drag position, so the label agrees with it.
        row->percent->setText(percentText(level));
    }

    // The reset button appears only when some level is below full.
    const bool anyLowered = std::any_of(levels_.begin(), levels_.end(),
                                        [](const auto& entry) { return entry.second < AppVolume::fullLevel; });
    reset_->setVisible(anyLowered);
    // A sound server problem is shown only when the service says it needs the sound server;
    // otherwise an empty list gets its own notice.
    if (const auto server = ProblemList::soundServerProblem(service_.serverState());
        server && service_.needsSoundServer()) {
        notice_->setText(QString::fromStdString(server->text));
    } else if (players_.empty()) {
        notice_->setText(tr("No app is playing sound right now."));
    } else {
        notice_->clear();
    }
    notice_->setVisible(!notice_->text().isEmpty());
    // failed_ names the application of the last failed change. The text is set only when there is
    // one, and the label is hidden otherwise.
    if (failed_) {
        failure_->setText(tr("Could not change the volume of %1. Check that PulseAudio or PipeWire is running.")
                              .arg(QString::fromStdString(*failed_)));
    }
    failure_->setVisible(failed_.has_value());
}

void AppVolumeCard::moved(const std::string& bundleID) {
    const auto row = rows_.find(bundleID);
    if (row == rows_.end()) {
        return;
    }
    // sliderPosition already holds the new place when an action is reported; the value follows after.
    const double level = static_cast<double>(row->second->slider->sliderPosition()) / sliderScale;
    levels_[bundleID] = level;
    row->second->percent->setText(percentText(level));
    reset_->setVisible(std::any_of(levels_.begin(), levels_.end(),
                                   [](const auto& entry) { return entry.second < AppVolume::fullLevel; }));
    // done is true on success, and a failure that arrives after destruction is dropped. Otherwise
    // the player's shown name goes to failed_, or the identifier when the application is no longer
    // listed, and the rows are shown again so the message appears.
    service_.set(level, bundleID, [this, lifetime = lifetime_.token(), bundleID](bool done) {
        if (done || !lifetime.alive()) {
            return;
        }
        const auto player = std::find_if(players_.begin(), players_.end(),
                                         [&](const AppVolume::Player& p) { return p.bundleID == bundleID; });
        failed_ = player != players_.end() ? player->name : bundleID;
        showRows();
    });
}

} // namespace ferlune
