#pragma once

#include "Platform/Clipboard/Clipboard.h"

#include <map>

namespace ferlune {

// The clipboard of the simulated desktop: another application's copy is `copy`; every write is recorded.
class SimClipboard final : public Clipboard {
public:
    std::int64_t changeCount() override { return count; }
    // Reads at once, on the calling thread.
    void read(std::function<void(ClipboardOffer&)> work) override;
    void writeText(const std::string& text) override;
    void writePng(const std::string& bytes) override;
    void writePrimaryText(const std::string& text) override { primary = text; }
    bool watchChanges(std::function<void()> changed) override;

    // Another application replaces the contents: each type with its bytes ("text/plain" for text).
    void copy(std::map<std::string, std::string> contents);
    void copyText(const std::string& text) { copy({{textType, text}}); }

    static constexpr const char* textType = "text/plain";
    static constexpr const char* tiffType = "image/tiff";

    std::map<std::string, std::string> contents;
    std::int64_t count = 0;
    int writes = 0;
    // Whether changes are told; without, the history has to poll.
    bool announcesChanges = true;
    // Reads of the contents (types, text or data), to show that an unchanged clipboard is not read.
    int reads = 0;
    // What was last offered as the primary selection.
    std::optional<std::string> primary;

private:
    void changed();

    std::function<void()> changed_;
};

} // namespace ferlune
