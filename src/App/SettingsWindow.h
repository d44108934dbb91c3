#pragma once

#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"

#include <filesystem>

namespace ferlune {

namespace SettingsWindow {

// A clipboard history with nothing copied and no favourites, on a clipboard of its own: what the window shows
// where the user's clips must not appear (pictures) or where the program keeps no history. Its favourites file
// lies in a fresh temporary place and is removed with it.
class EmptyClipboardHistory {
public:
    explicit EmptyClipboardHistory(Executor& main);
    ~EmptyClipboardHistory();
    EmptyClipboardHistory(const EmptyClipboardHistory&) = delete;
    EmptyClipboardHistory& operator=(const EmptyClipboardHistory&) = delete;

    ClipboardHistory& history() { return history_; }

private:
    std::filesystem::path file_;
    SimClipboard clipboard_;
    SimFrontApplication front_;
    ClipboardHistory history_;
};

} // namespace SettingsWindow
} // namespace ferlune
