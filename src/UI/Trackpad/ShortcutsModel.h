#pragma once

#include "Platform/Concurrency/Lifetime.h"
#include "Platform/Concurrency/Published.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ferlune {

class ShortcutsCatalog;

// The user's Shortcuts as the action menus offer them: listed on demand through the catalogue and published.
// One instance is shared by every chooser of the program. Main thread.
class ShortcutsModel {
public:
    using Completion = std::function<void(std::vector<std::string>)>;
    // Starts a listing; calls the completion once, on the main thread, with the names.
    using Lister = std::function<void(Completion)>;

    explicit ShortcutsModel(Lister lister);
    // Lists through the catalogue, which must outlive the model.
    explicit ShortcutsModel(ShortcutsCatalog& catalog);
    ShortcutsModel(const ShortcutsModel&) = delete;
    ShortcutsModel& operator=(const ShortcutsModel&) = delete;

    Published<std::vector<std::string>> names;
    Published<bool> loaded{false};
    bool loading() const { return loading_; }

    // Asks for the list again, also while a listing is under way: only the latest listing's result is applied,
    // so an older, slower one cannot overwrite a newer list. A completion that arrives after the model is gone
    // does nothing.
    void reload();

private:
    Lister lister_;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    Lifetime lifetime_;
};

} // namespace ferlune
