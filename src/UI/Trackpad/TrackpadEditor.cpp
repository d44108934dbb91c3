/*
 * Edits one layer of the eight slot actions, either globally or for one application profile,
 * around a live trackpad preview. The constructor builds a layer picker, a hint row with a Turn on
 * button, and three rows of choosers around the preview. It then subscribes to the settings store
 * and to the live snapshot. refresh rereads the settings and sets each chooser's configuration,
 * titles, receiver, visibility and opacity for the current layer and profile. It runs again on
 * every settings notification, and choices go back into the store through writeBase or writeLayer.
 */
#include "TrackpadEditor.h"

#include "Core/SettingsStore.h"
#include "TrackpadPreview.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/PublishedBinding.h"
#include "UI/Controls/SegmentedControl.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferlune {
namespace {

// Any layer other than command gives layerKey2, base included; refresh calls this only for a layer
// that is not base.
ModifierKey layerKeyFor(const General& general, Layer layer) {
    return layer == Layer::command ? general.layerKey1 : general.layerKey2;
}

// As with the key, any layer other than command maps to controlLayer; writeLayer returns before
// base can reach this.
SlotMap& tableOf(Settings& settings, Layer layer) {
    return layer == Layer::command ? settings.commandLayer : settings.controlLayer;
}

const SlotMap& tableOf(const Settings& settings, Layer layer) {
    return layer == Layer::command ? settings.commandLayer : settings.controlLayer;
}

} // namespace

TrackpadEditor::TrackpadEditor(SettingsStore& store, Published<LiveSnapshot>& live, std::optional<Uuid> profile,
                               std::optional<std::string> bundleID, Layer layer, SlotMenuServices services,
                               QWidget* parent)
    : QWidget(parent), store_(store), live_(live), profile_(profile), bundleID_(std::move(bundleID)), layer_(layer),
      picker_(new SegmentedControl(this)), hintRow_(new QWidget(this)), hint_(new QLabel(hintRow_)),
      turnOn_(new QPushButton(tr("Turn on"), hintRow_)), preview_(new TrackpadPreview(this)),
      services_(std::move(services)) {
    setFont(Style::font(Style::bodyPixels));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Segment ids are layer values, and idClicked casts them back. The two modifier segments start
    // without text; refresh fills in their key names.
    picker_->addSegment(static_cast<int>(Layer::base), tr("Normal"));
    picker_->addSegment(static_cast<int>(Layer::command), QString());
    picker_->addSegment(static_cast<int>(Layer::control), QString());
    picker_->setAccessibleName(tr("Layer"));
    connect(picker_, &SegmentedControl::idClicked, this, [this](int id) { showLayer(static_cast<Layer>(id)); });
    column->addWidget(picker_);

    auto* hintLayout = new QHBoxLayout(hintRow_);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hint_->setWordWrap(true);
    Style::setFaintText(hint_, Style::secondaryOpacity);
    hintLayout->addWidget(hint_, 1);
    hintLayout->addWidget(turnOn_);
    connect(turnOn_, &QPushButton::clicked, this,
            [this] { editSettings(store_, [](Settings& next) { next.general.modifierLayers = true; }); });
    column->addWidget(hintRow_);

    // Each call appends a new row to the column, so rows stack in the order they are made.
    auto row = [column](int spacing) {
        auto* layout = new QHBoxLayout;
        layout->setSpacing(spacing);
        layout->setAlignment(Qt::AlignVCenter);
        column->addLayout(layout);
        return layout;
    };
    // A row of three places gives each title the room it needs and spreads what is left between them, so a long
    // title beside two short ones is shown whole; only what cannot fit is elided.
    auto threePlaces = [](QHBoxLayout* layout, QWidget* first, QWidget* second, QWidget* third) {
        layout->addWidget(first);
        layout->addStretch(1);
        layout->addWidget(second);
        layout->addStretch(1);
        layout->addWidget(third);
    };
    // The places are made one statement at a time, in reading order: the order they are made in is the order the
    // Tab key visits them (a call's arguments are evaluated in no fixed order).
    QHBoxLayout* top = row(6);
    QWidget* topLeft = place(Slot::cornerTopLeft, Qt::AlignLeft);
    QWidget* topEdge = place(Slot::edgeTop, Qt::AlignHCenter);
    QWidget* topRight = place(Slot::cornerTopRight, Qt::AlignRight);
    threePlaces(top, topLeft, topEdge, topRight);
    QHBoxLayout* middle = row(6);
    // The edge choosers take the spare width on both sides of the fixed preview, and their
    // alignment pushes each toward it.
    middle->addWidget(place(Slot::edgeLeft, Qt::AlignRight), 1);
    // Small enough to leave the edge choosers beside it room for their titles at the settings window's width.
    preview_->setFixedSize(216, 134);
    middle->addWidget(preview_, 0, Qt::AlignCenter);
    middle->addWidget(place(Slot::edgeRight, Qt::AlignLeft), 1);
    QHBoxLayout* bottom = row(6);
    QWidget* bottomLeft = place(Slot::cornerBottomLeft, Qt::AlignLeft);
    QWidget* bottomEdge = place(Slot::edgeBottom, Qt::AlignHCenter);
    QWidget* bottomRight = place(Slot::cornerBottomRight, Qt::AlignRight);
    threePlaces(bottom, bottomLeft, bottomEdge, bottomRight);

    keepSubscription(this, store_.subscribe([this](const Settings&) { refresh(); }));
    bindPublished<LiveSnapshot>(this, live_, [this](const LiveSnapshot& snapshot) { refreshLive(snapshot); });
    // Fills the choosers and the preview once, before any notification arrives.
    refresh();
}

QWidget* TrackpadEditor::place(Slot slot, Qt::Alignment alignment) {
    auto* holder = new QWidget(this);
    // Wider than its title it gains nothing; narrower, its chooser elides.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each chooser gets its own copy of the services.
    auto* chooser = new SlotMenu(slot, services_, holder);
    chooser->setCompactTitle(true);
    chooser->setIconAboveTitle(false);
    layout->addWidget(chooser, 0, alignment | Qt::AlignVCenter);
    // Only corners get a note; refresh reads a note either after a null test or for a corner.
    choosers_[indexOf(slot)] = chooser;
    if (!isEdge(slot)) {
        auto* note = new QLabel(tr("Corners: no keys"), holder);
        note->setFont(Style::font(Style::bodyPixels));
        Style::setFaintText(note, Style::tertiaryOpacity);
        layout->addWidget(note, 0, alignment | Qt::AlignVCenter);
        notes_[indexOf(slot)] = note;
    }
    return holder;
}

// Returns a copy of the profile with the stored id, taken from the current settings; there is none
// when no profile is set or when the id is no longer present.
std::optional<AppProfile> TrackpadEditor::currentProfile() const {
    if (!profile_) {
        return std::nullopt;
    }
    for (const AppProfile& candidate : store_.settings().apps) {
        if (candidate.id == *profile_) {
            return candidate;
        }
    }
    return std::nullopt;
}

double TrackpadEditor::chooserOpacity(Slot slot) const {
    return chooser(slot)->opacity();
}

void TrackpadEditor::showLayer(Layer layer) {
    layer_ = layer;
    refresh();
}

void TrackpadEditor::setApplication(std::optional<Uuid> profile, std::optional<std::string> bundleID) {
    // The same application again leaves the choosers alone.
    if (profile == profile_ && bundleID == bundleID_) {
        return;
    }
    profile_ = profile;
    bundleID_ = std::move(bundleID);
    refresh();
}

void TrackpadEditor::refresh() {
    const Settings& settings = store_.settings();
    const General& general = settings.general;
    // The segment titles are set again on every refresh, so changing a layer key renames them.
    picker_->setSegmentText(static_cast<int>(Layer::command), tr("Holding %1").arg(modifierName(general.layerKey1)));
    picker_->setSegmentText(static_cast<int>(Layer::control), tr("Holding %1").arg(modifierName(general.layerKey2)));
    picker_->setCurrentId(static_cast<int>(layer_));

    const bool layerShown = layer_ != Layer::base;
    // The hint shows only on a modifier layer while modifier layers are off.
    hintRow_->setVisible(layerShown && !general.modifierLayers);
    if (layerShown) {
        hint_->setText(
            tr("Hold %1 while you slide for different actions.").arg(modifierName(layerKeyFor(general, layer_))));
    }

    const std::optional<AppProfile> profile = currentProfile();
    for (Slot slot : allCases<Slot>()) {
        SlotMenu* chooser = choosers_[indexOf(slot)];
        if (!layerShown) {
            ActionConfig config;
            if (profile_) {
                // A profile missing from the settings reads as having no overrides, so every slot
                // shows asUsual; globally, an unset slot shows none.
                const SlotMap overrides = profile ? profile->overrides : SlotMap{};
                config = overrides.get(slot).value_or(ActionConfig::asUsual());
            } else {
                config = settings.global.get(slot).value_or(ActionConfig::none());
            }
            chooser->setInProfile(profile_.has_value());
            chooser->setNoneTitle(std::nullopt);
            chooser->setConfig(config);
            // The receiver is replaced on every refresh, so it always writes to the current
            // profile or to the global table.
            chooser->setOnChange([this, slot](const ActionConfig& chosen) { writeBase(slot, chosen); });
            chooser->setVisible(true);
            chooser->setOpacity(1.0);
            if (QLabel* note = notes_[indexOf(slot)]) {
                note->setVisible(false);
            }
            continue;
        }
        // Modifier layers hold no corner actions: the corner chooser is hidden, and its note is
        // shown instead.
        if (!isEdge(slot)) {
            chooser->setVisible(false);
            notes_[indexOf(slot)]->setVisible(true);
            continue;
        }
        const Layer layer = layer_;
        // On a modifier layer asUsual is never offered, and none reads as falling back to the
        // layer without a key.
        chooser->setInProfile(false);
        chooser->setNoneTitle(tr("Same as without key"));
        chooser->setConfig(tableOf(settings, layer).get(slot).value_or(ActionConfig::none()));
        // The choice goes to the table of the layer shown when the chooser was last refreshed, which is the
        // layer its open menu belongs to.
        chooser->setOnChange([this, layer, slot](const ActionConfig& chosen) { writeLayer(layer, slot, chosen); });
        chooser->setVisible(true);
        // While modifier layers are off, the edge choosers stay usable but are dimmed.
        chooser->setOpacity(general.modifierLayers ? 1.0 : dimmedOpacity);
    }
    // The preview is updated as well, since the layer or the application may have changed.
    refreshLive(live_.value());
}

void TrackpadEditor::refreshLive(const LiveSnapshot& snapshot) {
    const Settings& settings = store_.settings();
    // The view points into bundleID_ and is used only during this call.
    const std::optional<std::string_view> bundle =
        bundleID_ ? std::optional<std::string_view>(*bundleID_) : std::nullopt;
    preview_->setState(snapshot, settings.feel, settings.activeSlots(bundle, layer_), true);
}

void TrackpadEditor::writeBase(Slot slot, const ActionConfig& config) {
    // Written as given, through the store's override or global setter; writeLayer, by contrast,
    // sanitises before storing.
    if (profile_) {
        store_.setOverride(*profile_, slot, config);
    } else {
        store_.setGlobal(slot, config);
    }
}

void TrackpadEditor::writeLayer(Layer layer, Slot slot, const ActionConfig& config) {
    // A base choice never goes through here, so the base tables are written only by writeBase.
    if (layer == Layer::base) {
        return;
    }
    // The choice is stored sanitised for its slot in the chosen layer's table.
    editSettings(store_,
                 [&](Settings& next) { tableOf(next, layer).set(slot, Settings::sanitize(config, slot, false)); });
}

} // namespace ferlune
