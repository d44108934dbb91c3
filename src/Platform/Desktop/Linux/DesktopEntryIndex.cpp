#include "DesktopEntryIndex.h"

#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/DesktopFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <system_error>

namespace ferlune {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> splitPaths(const char* value, const char* fallback) {
    std::string text = value != nullptr && *value != '\0' ? value : fallback;
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ':')) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// The program an Exec= line runs, as a file name: the first word, without quotes and folders.
std::string programOf(const std::string& exec) {
    std::string word;
    std::size_t i = 0;
    while (i < exec.size() && exec[i] == ' ') {
        ++i;
    }
    if (i < exec.size() && exec[i] == '"') {
        const auto close = exec.find('"', i + 1);
        word = exec.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    } else {
        word = exec.substr(i, exec.find(' ', i) - i);
    }
    // "env VAR=x program" is common enough to look through.
    if (word == "env") {
        std::istringstream rest(exec.substr(i + 3));
        std::string next;
        while (rest >> next) {
            if (next.find('=') == std::string::npos) {
                return std::filesystem::path(next).filename().string();
            }
        }
    }
    return std::filesystem::path(word).filename().string();
}

std::optional<DesktopEntryIndex::Entry> readEntry(const std::filesystem::path& path, std::string id) {
    const auto file = DesktopFile::read(path);
    const auto shown = file ? DesktopEntry::of(*file) : std::nullopt;
    if (!shown) {
        return std::nullopt;
    }
    DesktopEntryIndex::Entry entry{std::move(id), path.string(), {}, {}, false, shown->name, shown->icon};
    for (const auto& [key, value] : file->entries) {
        if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "Exec") {
            entry.program = programOf(value);
        } else if (key == "NoDisplay") {
            entry.noDisplay = value == "true";
        } else if (key == "Hidden" && value == "true") {
            return std::nullopt;
        }
    }
    return entry;
}

} // namespace

std::vector<std::filesystem::path> DesktopEntryIndex::searchFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && *dataHome != '\0') {
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    }
    for (const auto& dir : splitPaths(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) {
        folders.emplace_back(std::filesystem::path(dir) / "applications");
    }
    return folders;
}

DesktopEntryIndex DesktopEntryIndex::read(const std::vector<std::filesystem::path>& folders) {
    DesktopEntryIndex index;
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            const auto& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(error)) {
                continue;
            }
            // The desktop-file id: the path below the folder with "/" turned into "-".
            std::string id = std::filesystem::relative(path, folder, error).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (id.empty() || !seen.insert(id).second) {
                continue;
            }
            if (auto entry = readEntry(path, id)) {
                index.entries_.push_back(std::move(*entry));
            }
        }
    }
    return index;
}

const DesktopEntryIndex::Entry* DesktopEntryIndex::find(const std::string& id) const {
    for (const auto& entry : entries_) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

const DesktopEntryIndex::Entry* DesktopEntryIndex::matchById(const WindowFacts& window) const {
    for (const std::string* named : {&window.applicationID, &window.desktopFile, &window.flatpakID}) {
        // KDE's property may carry the file name or a path rather than the bare id.
        std::string id = std::filesystem::path(*named).filename().string();
        if (id.ends_with(".desktop")) {
            id.resize(id.size() - 8);
        }
        if (const Entry* entry = id.empty() ? nullptr : find(id)) {
            return entry;
        }
    }
    return nullptr;
}

const DesktopEntryIndex::Entry* DesktopEntryIndex::match(const WindowFacts& window) const {
    if (const Entry* entry = matchById(window)) {
        return entry;
    }
    const auto isClass = [&](const std::string& name) {
        return !name.empty() && (name == window.wmClass || name == window.instance);
    };
    for (const auto& entry : entries_) {
        if (isClass(entry.startupWMClass)) {
            return &entry;
        }
    }
    const std::string lowerClass = lower(window.wmClass);
    const std::string lowerInstance = lower(window.instance);
    for (const auto& entry : entries_) {
        const std::string id = lower(entry.id);
        if ((!lowerClass.empty() && id == lowerClass) || (!lowerInstance.empty() && id == lowerInstance)) {
            return &entry;
        }
    }
    // Reverse-DNS ids end in the application's name ("org.gnome.Evince" for class "Evince").
    for (const auto& entry : entries_) {
        const std::string id = lower(entry.id);
        if (!lowerClass.empty() && id.size() > lowerClass.size() && id.ends_with("." + lowerClass)) {
            return &entry;
        }
    }
    if (window.program.empty()) {
        return nullptr;
    }
    const Entry* byProgram = nullptr;
    for (const auto& entry : entries_) {
        if (entry.program != window.program || entry.noDisplay) {
            continue;
        }
        // An entry with a window class of its own has had its say above.
        if (!entry.startupWMClass.empty()) {
            continue;
        }
        if (byProgram != nullptr) {
            return nullptr;
        }
        byProgram = &entry;
    }
    return byProgram;
}

} // namespace ferlune
