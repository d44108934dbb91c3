#include "SettingsWindow.h"

#include "GestureCore/Uuid.h"

namespace ferlune::SettingsWindow {

EmptyClipboardHistory::EmptyClipboardHistory(Executor& main)
    : file_(std::filesystem::temp_directory_path() / ("ferlune-no-clips-" + Uuid::random().string()) /
            "pinned-clips.json"),
      history_(
          ClipboardHistory::Backends{.clipboard = clipboard_, .front = front_, .main = main, .pinnedFile = file_}) {}

EmptyClipboardHistory::~EmptyClipboardHistory() {
    std::error_code ignored;
    std::filesystem::remove_all(file_.parent_path(), ignored);
}

} // namespace ferlune::SettingsWindow
