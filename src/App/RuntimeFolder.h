#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ferlune {

// The program's private folder for what lives only while it runs: the single-instance lock and socket and the run
// marker. Every copy of one user finds the same folder; no other user can place it, link it or write in it.
namespace RuntimeFolder {

// `$XDG_RUNTIME_DIR/org.ferlune.Ferlune`; without a runtime folder (an absolute one), `$XDG_CACHE_HOME/Ferlune/runtime`
// (`~/.cache` when unset or not absolute): never the shared temporary folder, where another user could make it
// first.
std::filesystem::path path();

// Makes `folder` ready: created 0700 when missing, and checked without following links (lstat): a folder owned by
// this user, private. Whatever else holds the name (a link, a file, another user's folder) is renamed aside, never
// used or followed, and a private folder made in its place. None when ready; otherwise why not.
std::optional<std::string> prepare(const std::filesystem::path& folder);

} // namespace RuntimeFolder

} // namespace ferlune
