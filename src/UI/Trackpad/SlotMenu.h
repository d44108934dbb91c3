#pragma once

#include "GestureCore/ActionConfig.h"
#include "GestureCore/Slot.h"
#include "UI/Controls/NativeMenuButton.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class Applications;
class ShortcutsModel;

// What the action choosers need from the rest of the program: the shared Shortcuts list, which optional
// facilities work here, and the dialogs that ask for a kind's parameter (replaced by tests).
struct SlotMenuServices {
    ShortcutsModel* shortcuts = nullptr;
    // What the desktop has now; a kind that needs anything else is greyed out. Empty: everything.
    std::function<EnumSet<DesktopFacility>()> facilities;
    // Whether the current desktop can do a kind (its views, show desktop); what it cannot is greyed out. Empty:
    // every kind.
    std::function<bool(ActionKind)> kindAvailable;
    // The URL string of the chosen application, or none when cancelled.
    std::function<std::optional<std::string>()> chooseApp;
    std::function<std::optional<KeyCombo>()> recordKey;
    // The new favourite list for the current one, or none when cancelled.
    std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)> editFavourites;

    // The program's own dialogs: the key recorder, the application chooser and the favourites editor over
    // `applications`.
    // `fileManager` gives the desktop-file id of the default file manager, which the choosers list first.
    static SlotMenuServices standard(ShortcutsModel& shortcuts, Applications& applications,
                                     std::function<EnumSet<DesktopFacility>()> facilities,
                                     std::function<std::optional<std::string>()> fileManager = {},
                                     std::function<bool(ActionKind)> kindAvailable = {});
};

// The chooser of one slot's action: a menu button showing the current action and offering the kinds the slot
// may carry. It never writes settings: every choice goes to onChange as a complete new configuration, which the
// caller sanitises and stores.
class SlotMenu : public NativeMenuButton {
    Q_OBJECT
public:
    SlotMenu(Slot slot, SlotMenuServices services, QWidget* parent = nullptr);

    void setSlot(Slot slot);
    // The slot's current action as the caller sees it; updates the button in place.
    void setConfig(const ActionConfig& config);
    void setInProfile(bool inProfile);
    void setCompactTitle(bool compact);
    void setIconAboveTitle(bool iconAbove);
    // The text shown for `none` instead of "Off".
    void setNoneTitle(std::optional<QString> title);
    // The kinds to offer instead of the slot's own list.
    void setKinds(std::optional<std::vector<ActionKind>> kinds);
    void setOnChange(std::function<void(const ActionConfig&)> onChange);

    Slot slot() const { return slot_; }
    const ActionConfig& config() const { return config_; }
    std::vector<ActionKind> offeredKinds() const;
    std::vector<MenuEntry> entries() const;
    // Whether the desktop has everything the kind needs, as far as the services can tell.
    bool isAvailable(ActionKind kind) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QString description() const;
    using Sink = std::function<void(const ActionConfig&)>;
    void chooseApp(const Sink& change) const;
    void editFavourites(const Sink& change) const;
    void recordKey(const Sink& change) const;

    Slot slot_;
    SlotMenuServices services_;
    ActionConfig config_;
    bool inProfile_ = false;
    bool compact_ = false;
    std::optional<QString> noneTitle_;
    std::optional<std::vector<ActionKind>> kinds_;
    std::function<void(const ActionConfig&)> onChange_;
};

} // namespace ferlune
