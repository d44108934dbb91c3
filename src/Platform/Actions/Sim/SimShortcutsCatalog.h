#pragma once

#include "Platform/Actions/ShortcutsCatalog.h"
#include "Platform/Concurrency/Executor.h"

namespace ferlune {

// A fixed list of shortcut names; runs are recorded. The list is delivered through `main`.
class SimShortcutsCatalog final : public ShortcutsCatalog {
public:
    explicit SimShortcutsCatalog(Executor& main) : main_(main) {}

    void list(Completion completion) override {
        main_.async([names = sorted(names), completion = std::move(completion)] { completion(names); });
    }
    void run(const std::string& name) override { runs.push_back(name); }

    std::vector<std::string> names;
    std::vector<std::string> runs;

private:
    Executor& main_;
};

} // namespace ferlune
