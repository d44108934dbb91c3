#pragma once

#include <filesystem>

namespace ferlune {

// A file that exists while the program runs: written at start and removed at a clean quit. Found at start, it
// says that the previous run ended without cleaning up after itself (a crash, a kill).
class RunMarker {
public:
    // Notes whether the file was there, then writes it.
    explicit RunMarker(std::filesystem::path file);

    bool previousRunEndedCleanly() const { return previousEndedCleanly_; }
    // Removes the file.
    void markCleanQuit();

    // In the program's runtime folder, which the session empties at logout, as the X server forgets what was held.
    static std::filesystem::path defaultPath();

private:
    std::filesystem::path file_;
    bool previousEndedCleanly_ = true;
};

} // namespace ferlune
