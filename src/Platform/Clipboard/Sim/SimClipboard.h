#pragma once

#include "Platform/Clipboard/Clipboard.h"

#include <map>

namespace ferlune {

// The clipboard of the simulated desktop: another application's copy is `copy`; every write is recorded.
class SimClipboard final : public Clipboard {
public:
    std::int64_t changeCount() override { return count; }
    std::vector<std::string> types() override;
    std::optional<std::string> text() override;
    std::optional<std::string> data(const std::string& type) override;
    void writeText(const std::string& text) override;
    void writePng(const std::string& bytes) override;
    bool watchChanges(std::function<void()> changed) override;

    // Another application replaces the contents: each type with its bytes ("text/plain" for text).
    void copy(std::map<std::string, std::string> contents);
    void copyText(const std::string& text) { copy({{textType, text}}); }

    static constexpr const char* textType = "text/plain";

    std::map<std::string, std::string> contents;
    std::int64_t count = 0;
    int writes = 0;
    // Whether changes are told; without, the history has to poll.
    bool announcesChanges = true;
    // Reads of the contents (types, text or data), to show that an unchanged clipboard is not read.
    int reads = 0;

private:
    void changed();

    std::function<void()> changed_;
};

} // namespace ferlune
