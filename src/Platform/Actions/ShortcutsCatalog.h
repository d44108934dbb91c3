#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ferlune {

// The user's own shortcuts, which the shortcut command runs by name and the action menus offer.
class ShortcutsCatalog {
public:
    using Completion = std::function<void(std::vector<std::string> names)>;

    virtual ~ShortcutsCatalog() = default;

    // Returns at once; `completion` is called exactly once, on the main thread, with the names sorted.
    virtual void list(Completion completion) = 0;
    // Starts the shortcut named `name` and returns at once; nothing is reported back.
    virtual void run(const std::string& name) = 0;

    // Alphabetical in the user's language, ignoring case; names that compare equal keep their order.
    static std::vector<std::string> sorted(std::vector<std::string> names);
};

} // namespace ferlune
