#pragma once

#include <filesystem>

namespace ferlune {

class UserDefaults;

// Takes over what the predecessor, Nesk, left behind, before anything of the application exists: its user
// defaults once, and its settings file whenever Ferlune has none yet.
namespace LegacyMigration {

struct Paths {
    std::filesystem::path settings;     // Ferlune's settings.json
    std::filesystem::path neskSettings; // `$XDG_CONFIG_HOME/Nesk/settings.json`
    std::filesystem::path neskDefaults; // `$XDG_CONFIG_HOME/Nesk/Nesk.conf`
};

Paths defaultPaths();

// Never fails and never waits on anything: a predecessor file that is not a regular file is passed over.
void run(const Paths& paths, UserDefaults& defaults);

// Copies a regular file to `to` unless something is already there; the copy appears whole or not at all.
bool copyIfAbsent(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace LegacyMigration

} // namespace ferlune
