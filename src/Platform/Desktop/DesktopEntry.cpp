#include "DesktopEntry.h"

#include "DesktopFile.h"

#include <cstdlib>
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
    const auto file = DesktopFile::read(path);
    if (!file) {
        return std::nullopt;
    }
    return of(*file);
}

std::optional<DesktopEntry> DesktopEntry::of(const DesktopFile& file) {
    if (!file.hasEntryGroup) {
        return std::nullopt;
    }
    const auto locales = localeKeys();
    DesktopEntry entry;
    std::size_t bestLocale = locales.size();
    for (const auto& [key, value] : file.entries) {
        if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Name") {
            if (bestLocale == locales.size()) {
                entry.name = value;
            }
        } else if (key.starts_with("Name[") && key.back() == ']') {
            const std::string locale = key.substr(5, key.size() - 6);
            for (std::size_t i = 0; i < bestLocale; ++i) {
                if (locales[i] == locale) {
                    entry.name = value;
                    bestLocale = i;
                    break;
                }
            }
        }
    }
    return entry;
}

} // namespace ferlune
