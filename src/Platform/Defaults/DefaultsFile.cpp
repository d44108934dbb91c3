#include "DefaultsFile.h"

#include "GestureCore/RegularFile.h"

#include <cstdio>

namespace ferlune::DefaultsFile {

std::optional<std::string> problem(const std::filesystem::path& file) {
    // Read through the capped reader: it never waits on a FIFO and never takes more than the cap.
    const RegularFile::ReadResult read = RegularFile::read(file, maxBytes, RegularFile::Links::follow);
    if (read || read.missing()) {
        return std::nullopt;
    }
    return read.problem();
}

bool setAsideIfUnusable(const std::filesystem::path& file, const std::function<std::time_t()>& now) {
    const std::optional<std::string> why = problem(file);
    if (!why) {
        return true;
    }
    std::filesystem::path aside = file;
    aside.replace_extension();
    aside += ".corrupt-" + std::to_string(now ? now() : std::time(nullptr)) + file.extension().string();
    if (RegularFile::moveAside(file, aside)) {
        std::fprintf(stderr, "Ferlune: %s could not be used (%s); moved aside to %s, starting with fresh defaults\n",
                     file.c_str(), why->c_str(), aside.c_str());
        return true;
    }
    std::fprintf(stderr, "Ferlune: %s could not be used (%s) nor moved aside; the defaults are not kept this time\n",
                 file.c_str(), why->c_str());
    return false;
}

} // namespace ferlune::DefaultsFile
