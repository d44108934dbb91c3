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
        return;
    }
    std::weak_ptr<ShortcutsModel*> weak = self_;
    lister_([weak, generation](std::vector<std::string> list) {
        auto alive = weak.lock();
        if (!alive) {
            return;
        }
        ShortcutsModel& model = **alive;
        if (generation != model.generation_) {
            return;
        }
        model.loading_ = false;
        model.names.set(std::move(list));
        if (!model.loaded.value()) {
            model.loaded.set(true);
        }
    });
}

} // namespace ferlune
