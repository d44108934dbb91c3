#pragma once

#include "GestureCore/Slot.h"
#include "GestureCore/Uuid.h"
#include "Platform/Concurrency/Published.h"
#include "SettingsServices.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace ferlune {

class NativeMenuButton;
class SettingsStore;
class SlotMenu;
class ToggleSwitch;
struct MenuEntry;
struct Settings;

// Single applications' own edges and corners: the profiles on the left, the chosen profile's switch and its
// eight actions on the right ("As usual" keeps the global action). Every part of the form finds its profile by
// identifier each time it is used, so a profile removed meanwhile (an undo, an import) is never edited in its
// place's stead.
class AppsTab : public QWidget {
    Q_OBJECT
public:
    explicit AppsTab(SettingsServices services, QWidget* parent = nullptr);

    // Adds (or re-enables) the application's profile and selects it.
    void add(const std::string& bundleID, const std::string& name);
    // Runs the chooser of installed applications and adds the one chosen.
    void addFromChooser();
    // The identifier of the application a desktop entry's file URL names; none for any other URL.
    static std::optional<std::string> bundleIDOf(const std::string& url);
    std::vector<MenuEntry> addMenu();

    const std::optional<Uuid>& selection() const { return selection_; }
    QListWidget* profileList() const { return list_; }
    // Whether the list row of `id` shows the "on" check mark.
    bool rowShowsOn(const Uuid& id) const;
    NativeMenuButton* addButton() const { return addButton_; }
    QToolButton* removeButton() const { return remove_; }
    // The hint shown while no profile is chosen.
    QWidget* emptyHint() const { return hint_; }
    QWidget* form() const { return form_; }
    ToggleSwitch* enabledSwitch() const { return enabled_; }
    QLabel* bundleLabel() const { return bundle_; }
    SlotMenu* overrideMenu(Slot slot) const { return overrides_[indexOf(slot)]; }

private:
    void refresh();
    void rebuildList(const Settings& settings);
    // Colours each row's name and tick for what they stand on: the list's base, or the selection's highlight.
    void colourRows();
    void buildForm();
    void showForm(const Settings& settings);
    void select(std::optional<Uuid> id);
    void removeSelected();
    std::optional<DesktopEntry> installed(const std::string& bundleID) const;

    SettingsServices services_;
    SettingsStore& store_;
    std::optional<Uuid> selection_;
    QListWidget* list_;
    std::vector<Uuid> listed_;
    struct Row {
        QLabel* name;
        QLabel* check;
    };
    std::vector<Row> rows_;
    NativeMenuButton* addButton_;
    QToolButton* remove_;
    QStackedWidget* pane_;
    QWidget* hint_;
    QWidget* form_;
    QWidget* formIcon_;
    QLabel* formName_;
    ToggleSwitch* enabled_;
    QLabel* bundle_;
    std::array<SlotMenu*, 8> overrides_{};
    // The profile the form's icon was made for.
    std::string formBundle_;
    Subscription settingsWatch_;
};

} // namespace ferlune
