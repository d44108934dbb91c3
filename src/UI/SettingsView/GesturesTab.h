#pragma once

#include "GestureCore/Edge.h"
#include "GestureCore/ModifierKey.h"
#include "Platform/Concurrency/Published.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;

namespace ferlune {

class Coordinator;
class SettingsStore;
class SlotMenu;
class ToggleSwitch;
class TrackpadEditor;
struct ActionConfig;
struct SlotMenuServices;

// The global setup: the trackpad editor for the edges and corners on each layer, the modifier layers and their
// two keys, and the quick flick of each edge.
class GesturesTab : public QWidget {
    Q_OBJECT
public:
    GesturesTab(SettingsStore& store, Coordinator& coordinator, const SlotMenuServices& slotMenus,
                QWidget* parent = nullptr);

    // What choosing `config` as the flick of `edge` stores: an active flick kind, else no entry at all.
    void setFlick(Edge edge, const ActionConfig& config);

    TrackpadEditor* editor() const { return editor_; }
    ToggleSwitch* layersSwitch() const { return layers_; }
    QWidget* keyRow() const { return keyRow_; }
    QComboBox* firstKeyPicker() const { return firstKey_; }
    QComboBox* secondKeyPicker() const { return secondKey_; }
    QLabel* optionNote() const { return optionNote_; }
    SlotMenu* flickMenu(Edge edge) const { return flicks_[indexOf(edge)]; }

private:
    void refresh();
    static void fillKeys(QComboBox* picker);
    static void showKeys(QComboBox* picker, ModifierKey current, ModifierKey other);

    SettingsStore& store_;
    TrackpadEditor* editor_;
    ToggleSwitch* layers_;
    QWidget* keyRow_;
    QComboBox* firstKey_;
    QComboBox* secondKey_;
    QLabel* optionNote_;
    std::array<SlotMenu*, 4> flicks_{};
    Subscription settingsWatch_;
};

} // namespace ferlune
