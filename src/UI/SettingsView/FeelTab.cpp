#include "FeelTab.h"

#include "ActiveAreaRow.h"
#include "Core/Coordinator.h"
#include "Core/SettingsStore.h"
#include "GroupedForm.h"
#include "UI/Controls/MMSlider.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/SegmentedControl.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/ToggleSwitch.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ferlune {

FeelTab::FeelTab(SettingsStore& store, Coordinator& coordinator, QWidget* parent)
    : QWidget(parent), store_(store), coordinator_(coordinator), shownHaptics_(store.settings().feel.haptics) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);

    auto* edges = form->addSection(tr("Edges"));
    edgeWidth_ = addSlider(edges, tr("Edge width"), &Feel::edgeWidthMM, Feel::edgeWidthRange.lower,
                           Feel::edgeWidthRange.upper, 0.5, tr("mm"), tr("Narrow it if edges trigger by accident."));
    levelStep_ = addSlider(edges, tr("Travel per level step"), &Feel::levelStepMM, Feel::levelStepRange.lower,
                           Feel::levelStepRange.upper, 0.5, tr("mm"),
                           tr("Volume, brightness and keyboard light. Less travel = faster."));
    discreteStep_ = addSlider(edges, tr("Travel per track/tab step"), &Feel::discreteStepMM,
                              Feel::discreteStepRange.lower, Feel::discreteStepRange.upper, 0.5, tr("mm"), {});

    auto* area = form->addSection(tr("Active area"));
    for (Edge edge : allCases<Edge>()) {
        auto* row = new ActiveAreaRow(edge);
        areas_[indexOf(edge)] = row;
        area->addRow(row);
        connect(row, &ActiveAreaRow::areaEdited, this, [this, edge](ActiveArea edited) {
            editSettings(store_, [&](Settings& s) { s.feel.activeAreas.set(edge, edited.normalized()); });
            refresh();
        });
    }

    auto* corners = form->addSection(tr("Corners"));
    cornerSize_ = addSlider(corners, tr("Corner size"), &Feel::cornerSizeMM, Feel::cornerSizeRange.lower,
                            Feel::cornerSizeRange.upper, 0.5, tr("mm"), {});
    doubleTap_ = addSlider(corners, tr("Double-tap speed"), &Feel::doubleTapMS, Feel::doubleTapRange.lower,
                           Feel::doubleTapRange.upper, 10, QStringLiteral("ms"), {});

    auto* feedback = form->addSection(tr("Feedback"));
    haptics_ = new SegmentedControl(this);
    haptics_->setAccessibleName(tr("Haptics"));
    for (HapticLevel level : allCases<HapticLevel>()) {
        haptics_->addSegment(static_cast<int>(indexOf(level)), title(level));
    }
    if (coordinator_.haptics().canTick()) {
        feedback->addLabelled(tr("Haptics"), haptics_);
    } else {
        // Nothing here can tick: no row speaks of it, and the choice stays in the settings file as it is.
        haptics_->hide();
    }
    otherHUD_ = feedback->addToggle(tr("Show a small display for tracks, tabs, zoom and video"));
    nowPlaying_ = feedback->addToggle(tr("Show title, artist and cover when you change track or press play"));
    nowPlayingNote_ = feedback->addCaption(
        tr("Ferlune reads the current track from players that publish it on the session bus (MPRIS). It never "
           "starts them and sends nothing over the network."));
    feedback->addCaption(tr("Volume, brightness and mute show Ferlune's own display. The pointer stays still and "
                            "hidden while you slide."));
    form->finish();

    connect(haptics_, &SegmentedControl::idClicked, this, [this](int id) {
        editSettings(store_, [id](Settings& s) { s.feel.haptics = static_cast<HapticLevel>(id); });
        refresh();
    });
    connect(otherHUD_, &QAbstractButton::clicked, this, [this](bool on) {
        editSettings(store_, [on](Settings& s) { s.feel.showOtherHUD = on; });
        refresh();
    });
    connect(nowPlaying_, &QAbstractButton::clicked, this, [this](bool on) {
        editSettings(store_, [on](Settings& s) { s.feel.showNowPlaying = on; });
        refresh();
    });

    settingsWatch_ = store_.subscribe([this](const Settings&) { refresh(); });
    refresh();
}

MMSlider* FeelTab::addSlider(FormSection* section, const QString& sliderTitle, double Feel::*field, double lower,
                             double upper, double step, const QString& unit, const QString& help) {
    auto* slider = new MMSlider(sliderTitle, lower, upper, step, unit,
                                help.isEmpty() ? std::nullopt : std::optional<QString>(help));
    section->addRow(slider);
    connect(slider, &MMSlider::valueEdited, this, [this, field](double value) {
        editSettings(store_, [field, value](Settings& s) { s.feel.*field = value; });
        refresh();
    });
    showSliders_.push_back([slider, field](const Feel& feel) { slider->setValue(feel.*field); });
    return slider;
}

void FeelTab::refresh() {
    const Feel& feel = store_.settings().feel;
    for (const auto& show : showSliders_) {
        show(feel);
    }
    for (Edge edge : allCases<Edge>()) {
        areas_[indexOf(edge)]->show(feel.activeArea(edge));
    }
    haptics_->setCurrentId(static_cast<int>(indexOf(feel.haptics)));
    {
        const QSignalBlocker blockHUD(otherHUD_);
        const QSignalBlocker blockPlaying(nowPlaying_);
        otherHUD_->setChecked(feel.showOtherHUD);
        nowPlaying_->setChecked(feel.showNowPlaying);
    }
    nowPlayingNote_->setVisible(feel.showNowPlaying);

    // The preview follows the stored level, whoever changed it; there is no actuator on Linux, so the tick is
    // felt only where a backend provides one.
    if (feel.haptics != shownHaptics_) {
        shownHaptics_ = feel.haptics;
        coordinator_.haptics().tick(feel.haptics, std::nullopt);
    }
}

} // namespace ferlune
