/*
 * Builds a slot's chooser menu on demand and turns each pick into a complete ActionConfig for
 * onChange. The setters store their state, and most of them call refresh, which recomputes the
 * button's title, symbol, tint, mark and help text from config_. setInProfile, setKinds and
 * setOnChange do not refresh, because they affect only the menu, and entries() builds that anew
 * from the current state. A kind that takes a parameter asks for it through a dialog from
 * services_; when the service is missing or the dialog is cancelled, nothing is sent. showEvent
 * starts the first Shortcuts listing when this menu can offer Shortcuts.
 */
#include "SlotMenu.h"

#include "FavouritesEditor.h"
#include "KeyCapture.h"
#include "ShortcutsModel.h"
#include "UI/Controls/Names.h"

namespace ferlune {

// The lambdas hold `applications` and `shortcuts` by reference, so both must outlive the returned
// services.
SlotMenuServices SlotMenuServices::standard(ShortcutsModel& shortcuts, Applications& applications,
                                            std::function<EnumSet<DesktopFacility>()> facilities,
                                            std::function<std::optional<std::string>()> fileManager,
                                            std::function<bool(ActionKind)> kindAvailable) {
    SlotMenuServices services;
    services.shortcuts = &shortcuts;
    services.facilities = std::move(facilities);
    services.kindAvailable = std::move(kindAvailable);
    // Wraps the optional fileManager so that an empty function gives none; the dialogs call it
    // each time they open, so they always get the current default.
    auto manager = [fileManager] { return fileManager ? fileManager() : std::nullopt; };
    services.chooseApp = [&applications, manager] { return AppChooser::run(applications, manager()); };
    // The key recorder runs with no parent and no key-text function.
    services.recordKey = [] { return KeyCapture::capture(); };
    services.editFavourites = [&applications, manager](const std::vector<std::string>& current) {
        return FavouritesEditor::run(current, applications, manager());
    };
    return services;
}

SlotMenu::SlotMenu(Slot slot, SlotMenuServices services, QWidget* parent)
    : NativeMenuButton(parent), slot_(slot), services_(std::move(services)) {
    // Hands over a builder rather than a list, so every opening reflects the state at that moment.
    setEntries([this] { return entries(); });
    refresh();
}

void SlotMenu::setSlot(Slot slot) {
    slot_ = slot;
    refresh();
}

void SlotMenu::setConfig(const ActionConfig& config) {
    config_ = config;
    refresh();
}

void SlotMenu::setInProfile(bool inProfile) {
    // No refresh: this only decides whether asUsual is offered, and that is read when the menu is
    // built.
    inProfile_ = inProfile;
}

void SlotMenu::setCompactTitle(bool compact) {
    compact_ = compact;
    // Kept both here, because refresh reads it for the title, and in the base button, for its
    // layout.
    setCompact(compact);
    refresh();
}

void SlotMenu::setIconAboveTitle(bool iconAbove) {
    setIconAbove(iconAbove);
}

void SlotMenu::setNoneTitle(std::optional<QString> title) {
    noneTitle_ = std::move(title);
    refresh();
}

void SlotMenu::setKinds(std::optional<std::vector<ActionKind>> kinds) {
    // An empty optional goes back to the slot's own list. A given list suppresses the Invert
    // entry, adds no asUsual, and lets an edge offer Shortcuts.
    kinds_ = std::move(kinds);
}

void SlotMenu::setOnChange(std::function<void(const ActionConfig&)> onChange) {
    onChange_ = std::move(onChange);
}

QString SlotMenu::description() const {
    // The custom text replaces only the title of none; every other kind keeps its own title.
    if (config_.kind == ActionKind::none && noneTitle_) {
        return *noneTitle_;
    }
    return ferlune::title(config_);
}

void SlotMenu::refresh() {
    const ActionKind kind = config_.kind;
    QString text;
    if (kind == ActionKind::none) {
        text = noneTitle_ ? *noneTitle_ : shortTitle(ActionKind::none);
    } else if (compact_) {
        // In compact mode only kinds that take a parameter keep the full title, so the chosen app
        // or key stays readable; all other kinds use their short title.
        text = takesParameter(kind) ? ferlune::title(config_) : shortTitle(kind);
    } else {
        text = ferlune::title(config_);
    }
    setTitle(text);
    setSymbol(symbol(kind));
    // An action this desktop cannot perform (a keyboard light where there is none) does not look active.
    setTinted(kind != ActionKind::none && kind != ActionKind::asUsual && isAvailable(kind));
    setTrailingSymbol(config_.inverted ? std::optional<QString>(QStringLiteral("⇅")) : std::nullopt);
    setAccessibilityLabel(ferlune::title(slot_) + QStringLiteral(": ") + description());
    setHelp(ferlune::title(slot_) + QStringLiteral(" · ") + gestureHint(slot_) + QStringLiteral(": ") + description());
}

bool SlotMenu::isAvailable(ActionKind kind) const {
    // A missing service counts as yes, so with neither service every kind is available.
    return (!services_.facilities || runsWith(kind, services_.facilities())) &&
           (!services_.kindAvailable || services_.kindAvailable(kind));
}

std::vector<ActionKind> SlotMenu::offeredKinds() const {
    // An explicit list is used as it is, even inside a profile.
    if (kinds_) {
        return *kinds_;
    }
    std::vector<ActionKind> kinds = isEdge(slot_) ? edgeKinds() : cornerKinds();
    // Inside a profile asUsual is put first, ahead of the slot's own kinds.
    if (inProfile_) {
        kinds.insert(kinds.begin(), ActionKind::asUsual);
    }
    return kinds;
}

void SlotMenu::chooseApp(const Sink& change) const {
    if (!services_.chooseApp) {
        return;
    }
    // A cancelled chooser (none) leaves the action as it is.
    if (auto url = services_.chooseApp()) {
        change(ActionConfig::openApp(*url));
    }
}

void SlotMenu::editFavourites(const Sink& change) const {
    if (!services_.editFavourites) {
        return;
    }
    // The editor starts from the current favourites only when the slot already is an app switcher;
    // otherwise it starts from an empty list.
    const std::vector<std::string> current = config_.kind == ActionKind::appSwitcher
                                                 ? config_.targets.value_or(std::vector<std::string>{})
                                                 : std::vector<std::string>{};
    auto result = services_.editFavourites(current);
    // A cancelled editor or an empty result sends nothing; an accepted list keeps the current
    // inverted flag.
    if (!result || result->empty()) {
        return;
    }
    change(ActionConfig::appSwitcher(std::move(*result), config_.inverted));
}

void SlotMenu::recordKey(const Sink& change) const {
    if (!services_.recordKey) {
        return;
    }
    if (auto key = services_.recordKey()) {
        change(ActionConfig::customKey(std::move(*key)));
    }
}

std::vector<MenuEntry> SlotMenu::entries() const {
    // Choices go to the receiver of the moment the menu opened, even when the caller swaps it meanwhile.
    const Sink change = [sink = onChange_](const ActionConfig& config) {
        // With no receiver set, choices are dropped.
        if (sink) {
            sink(config);
        }
    };
    std::vector<MenuEntry> menu;
    const ActionKind current = config_.kind;
    // The current choice with its parameter, then the kind again to pick anew.
    auto addPicker = [this, &menu](ActionKind kind, bool isCurrent, const std::function<void()>& open) {
        const QString kindSymbol = symbol(kind);
        if (isCurrent) {
            // The current kind gets two entries: a checked one titled with its parameter and an
            // unchecked one without a symbol. Both run the same dialog.
            menu.push_back(MenuEntry::item(ferlune::title(config_), kindSymbol, true, true, open));
        }
        menu.push_back(MenuEntry::item(ferlune::title(kind), isCurrent ? QString() : kindSymbol, false, true, open));
    };
    std::optional<int> group;
    for (ActionKind kind : offeredKinds()) {
        // A separator goes between neighbouring kinds of different menu groups; groups 1, 1, 2, 1
        // give separators before the third and the fourth kind.
        if (group && *group != facts(kind).menuGroup) {
            menu.push_back(MenuEntry::separator());
        }
        group = facts(kind).menuGroup;
        const bool isCurrent = kind == current;
        // A kind with a parameter asks for it when chosen.
        switch (facts(kind).parameter) {
        case ActionParameter::shortcutName: {
            // Where they come from: the user's own programs, in the settings folder.
            std::vector<MenuEntry> sub{MenuEntry::header(tr("Your programs in ~/.config/Ferlune/shortcuts/"))};
            ShortcutsModel* model = services_.shortcuts;
            // The names are copied when the menu is built, so a listing that ends later shows only
            // at the next opening.
            const std::vector<std::string> names = model ? model->names.value() : std::vector<std::string>{};
            for (const std::string& name : names) {
                // Checked only when the slot is already a Shortcut with exactly this name.
                const bool checked = isCurrent && config_.shortcutName == name;
                sub.push_back(MenuEntry::item(QString::fromStdString(name), QStringLiteral("square.2.layers.3d"),
                                              checked, true, [change, name] { change(ActionConfig::shortcut(name)); }));
            }
            if (names.empty()) {
                // The disabled placeholder reads "Loading…" until the model has published once,
                // and "No shortcuts found" after that.
                const bool loaded = model != nullptr && model->loaded.value();
                sub.push_back(MenuEntry::item(loaded ? tr("No shortcuts found") : tr("Loading…"), QString(), false,
                                              false, [] {}));
            }
            sub.push_back(MenuEntry::separator());
            // Refresh only starts a listing; the open submenu keeps the entries it was built with.
            sub.push_back(MenuEntry::item(tr("Refresh list"), QStringLiteral("arrow.clockwise"), false, true, [model] {
                if (model != nullptr) {
                    model->reload();
                }
            }));
            menu.push_back(
                MenuEntry::submenu(isCurrent ? ferlune::title(config_) : ferlune::title(ActionKind::shortcut),
                                   symbol(ActionKind::shortcut), isCurrent, std::move(sub)));
            break;
        }
        case ActionParameter::target:
            addPicker(kind, isCurrent, [this, change] { chooseApp(change); });
            break;
        case ActionParameter::targets:
            addPicker(kind, isCurrent, [this, change] { editFavourites(change); });
            break;
        case ActionParameter::key:
            // A single entry: picking it records a new key even when this kind is current.
            menu.push_back(MenuEntry::item(isCurrent ? ferlune::title(config_) : ferlune::title(kind), symbol(kind),
                                           isCurrent, true, [this, change] { recordKey(change); }));
            break;
        case ActionParameter::none: {
            const bool enabled = isAvailable(kind);
            const QString text = kind == ActionKind::none && noneTitle_ ? *noneTitle_ : ferlune::title(kind);
            // The current inverted flag is carried into the new configuration, so switching kinds
            // keeps the direction.
            const bool inverted = config_.inverted;
            MenuEntry item = MenuEntry::item(text, symbol(kind), isCurrent, enabled,
                                             [change, kind, inverted] { change(ActionConfig(kind, inverted)); });
            if (!enabled) {
                // A kind the desktop cannot perform stays listed, disabled, with a reason.
                item.reason = tr("Not available on this desktop");
            }
            menu.push_back(std::move(item));
            break;
        }
        }
    }
    // Offered only for an edge's own list while an active kind is set. The entry sends a copy of
    // the current configuration, parameters included, with inverted flipped, and it is checked
    // while inverted is set.
    if (!kinds_ && isEdge(slot_) && current != ActionKind::none && current != ActionKind::asUsual) {
        menu.push_back(MenuEntry::separator());
        ActionConfig toggled = config_;
        toggled.inverted = !toggled.inverted;
        menu.push_back(MenuEntry::item(tr("Invert direction"), QStringLiteral("arrow.up.arrow.down"), config_.inverted,
                                       true, [change, toggled] { change(toggled); }));
    }
    return menu;
}

void SlotMenu::showEvent(QShowEvent* event) {
    NativeMenuButton::showEvent(event);
    // Edges cannot carry Shortcuts, unless an explicit list (a flick's) is given.
    const bool offersShortcuts = !isEdge(slot_) || kinds_.has_value();
    ShortcutsModel* model = services_.shortcuts;
    // Only the first listing starts on its own: nothing starts when the list is already loaded or
    // a listing is under way.
    if (offersShortcuts && model != nullptr && !model->loaded.value() && !model->loading()) {
        model->reload();
    }
}

} // namespace ferlune
