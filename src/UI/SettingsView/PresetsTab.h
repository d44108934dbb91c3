#pragma once

#include "GestureCore/Uuid.h"
#include "Platform/Concurrency/Published.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ferlune {

class NativeMenuButton;
class PresetCard;
class SettingsStore;
struct MenuEntry;
struct NamedPreset;
struct Settings;

// The built-in presets and the user's own as cards: a click applies one, the current setup's cards are marked.
// Below them the current setup is saved under a name and an icon; each saved preset has a menu to apply it,
// update it with the current setup, rename it, change its icon and delete it.
class PresetsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnSpacing = 12;

    explicit PresetsTab(SettingsStore& store, QWidget* parent = nullptr);

    const std::vector<PresetCard*>& builtInCards() const { return builtIn_; }
    const std::vector<PresetCard*>& customCards() const { return custom_; }
    // The menu of a saved preset, as its menu button and context menu show it.
    std::vector<MenuEntry> customMenu(const Uuid& id);
    NativeMenuButton* menuButton(const Uuid& id) const;
    QLabel* hint() const { return hint_; }
    NativeMenuButton* symbolPicker() const { return symbolPicker_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    const QString& newSymbol() const { return newSymbol_; }

    void save();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void rebuildCustomCards(const Settings& settings);
    void layoutGrid(QGridLayout* grid, const std::vector<PresetCard*>& cards);
    void refreshSymbolPicker();
    void update(const Uuid& id);
    void rename(const Uuid& id);
    void setIcon(const Uuid& id, const QString& symbol);
    void remove(const Uuid& id);
    void apply(const Uuid& id);

    SettingsStore& store_;
    QGridLayout* builtInGrid_;
    QGridLayout* customGrid_;
    std::vector<PresetCard*> builtIn_;
    std::vector<PresetCard*> custom_;
    std::vector<NativeMenuButton*> customMenus_;
    std::vector<Uuid> customIds_;
    int columns_ = 0;
    QLabel* hint_;
    NativeMenuButton* symbolPicker_;
    QLineEdit* name_;
    QPushButton* save_;
    QString newSymbol_;
    Subscription settingsWatch_;
};

} // namespace ferlune
