/*
 * Lists Shortcuts on request and publishes the result. Each reload takes a new generation number,
 * and a completion is applied only while its number is still the latest and the lifetime token is
 * still alive.
 */
#include "ShortcutsModel.h"

#include "Platform/Actions/ShortcutsCatalog.h"

namespace ferlune {

ShortcutsModel::ShortcutsModel(Lister lister) : lister_(std::move(lister)) {}

ShortcutsModel::ShortcutsModel(ShortcutsCatalog& catalog)
    : lister_([&catalog](Completion completion) { catalog.list(std::move(completion)); }) {}

void ShortcutsModel::reload() {
    loading_ = true;
    const std::uint64_t generation = ++generation_;
    if (!lister_) {
        // With no lister, loading stays true and nothing is ever published.
        return;
    }
    lister_([this, lifetime = lifetime_.token(), generation](std::vector<std::string> list) {
        if (!lifetime.alive() || generation != generation_) {
            return;
        }
        loading_ = false;
        names.set(std::move(list));
        // loaded only changes from false to true, and only once.
        if (!loaded.value()) {
            loaded.set(true);
        }
    });
}

} // namespace ferlune
