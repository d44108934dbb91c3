#include "DesktopEntry.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace ferlune {
namespace {

// Locale names to try for Name[...], best first: "de_DE@euro" gives de_DE@euro, de_DE, de@euro, de.
std::vector<std::string> localeKeys() {
    const char* env = std::getenv("LC_ALL");
    if (env == nullptr || *env == '\0') {
        env = std::getenv("LC_MESSAGES");
    }
    if (env == nullptr || *env == '\0') {
        env = std::getenv("LANG");
    }
    if (env == nullptr || *env == '\0') {
        return {};
    }
    std::string locale = env;
    std::string modifier;
    if (auto at = locale.find('@'); at != std::string::npos) {
        modifier = locale.substr(at);
        locale.erase(at);
    }
    if (auto dot = locale.find('.'); dot != std::string::npos) {
        locale.erase(dot);
    }
    std::string lang = locale.substr(0, locale.find('_'));
    std::vector<std::string> keys;
    if (!modifier.empty()) {
        keys.push_back(locale + modifier);
    }
    keys.push_back(locale);
    if (!modifier.empty() && lang != locale) {
        keys.push_back(lang + modifier);
    }
    if (lang != locale) {
        keys.push_back(lang);
    }
    return keys;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    auto locales = localeKeys();
    bool inGroup = false;
    bool seenGroup = false;
    DesktopEntry entry;
    std::size_t bestLocale = locales.size();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup) {
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') {
            key.pop_back();
        }
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') {
            value.erase(0, 1);
        }
        if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Name") {
            if (bestLocale == locales.size()) {
                entry.name = value;
            }
        } else if (key.starts_with("Name[") && key.back() == ']') {
            std::string locale = key.substr(5, key.size() - 6);
            for (std::size_t i = 0; i < bestLocale; ++i) {
                if (locales[i] == locale) {
                    entry.name = value;
                    bestLocale = i;
                    break;
                }
            }
        }
    }
    if (!seenGroup) {
        return std::nullopt;
    }
    return entry;
}

} // namespace ferlune
