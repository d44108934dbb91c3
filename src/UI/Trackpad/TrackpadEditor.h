#pragma once

#include "Core/LiveSnapshot.h"
#include "GestureCore/Layer.h"
#include "GestureCore/Settings.h"
#include "GestureCore/Uuid.h"
#include "Platform/Concurrency/Published.h"
#include "SlotMenu.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace ferlune {

class SegmentedControl;
class SettingsStore;
class TrackpadPreview;

// The editable picture of the trackpad: the drawing to scale with the eight places around it, each with its
// action chooser, and a picker of the layer being edited (no key, or one of the two layer keys held).
//
// It keeps no copy of the settings: every refresh reads the store, and the profile is kept by its id and read
// anew, so a long-lived editor never acts on a stale profile. Refreshes update the widgets in place, so an open
// menu and the keyboard focus survive a change made elsewhere.
class TrackpadEditor : public QWidget {
    Q_OBJECT
public:
    // `profile`: the application profile whose actions the base layer edits (none: the global actions);
    // `bundleID`: the application whose active slots the drawing lights.
    TrackpadEditor(SettingsStore& store, Published<LiveSnapshot>& live, std::optional<Uuid> profile,
                   std::optional<std::string> bundleID, Layer layer, SlotMenuServices services,
                   QWidget* parent = nullptr);

    Layer layer() const { return layer_; }
    // Shows and edits `layer`, as a pick in the layer picker does.
    void showLayer(Layer layer);
    // Edits another application's profile (none: the global actions) and lights `bundleID`'s active slots; the
    // layer shown stays.
    void setApplication(std::optional<Uuid> profile, std::optional<std::string> bundleID);
    const std::optional<Uuid>& profile() const { return profile_; }
    const std::optional<std::string>& bundleID() const { return bundleID_; }
    SegmentedControl* layerPicker() const { return picker_; }
    // The chooser standing in a slot's place (for a corner on a layer: hidden behind the note).
    SlotMenu* chooser(Slot slot) const { return choosers_[indexOf(slot)]; }
    QLabel* cornerNote(Slot slot) const { return notes_[indexOf(slot)]; }
    QWidget* hintRow() const { return hintRow_; }
    QLabel* hintLabel() const { return hint_; }
    QPushButton* turnOnButton() const { return turnOn_; }
    TrackpadPreview* preview() const { return preview_; }
    // The opacity an edge's chooser is drawn with: dimmed while the layer shown is off.
    double chooserOpacity(Slot slot) const;

    static constexpr double dimmedOpacity = 0.45;

private:
    void refresh();
    void refreshLive(const LiveSnapshot& live);
    std::optional<AppProfile> currentProfile() const;
    void writeBase(Slot slot, const ActionConfig& config);
    void writeLayer(Layer layer, Slot slot, const ActionConfig& config);
    QWidget* place(Slot slot, Qt::Alignment alignment);

    SettingsStore& store_;
    Published<LiveSnapshot>& live_;
    std::optional<Uuid> profile_;
    std::optional<std::string> bundleID_;
    Layer layer_;
    SegmentedControl* picker_;
    QWidget* hintRow_;
    QLabel* hint_;
    QPushButton* turnOn_;
    TrackpadPreview* preview_;
    std::array<SlotMenu*, 8> choosers_{};
    std::array<QLabel*, 8> notes_{};
    SlotMenuServices services_;
};

} // namespace ferlune
