#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ferlune {

// Every small file the program reads or writes whole (settings, favourites, backups, the predecessor's files,
// desktop entries, the debug aid, runtime files) goes through here: reading never blocks on a FIFO or a device and
// never takes more than a cap, and writing replaces a file whole or not at all.
namespace RegularFile {

// What a symbolic link at the path means.
enum class Links {
    // A file of the user's own, which may be a link into a dotfiles repository: read and written through.
    follow,
    // Where no link is expected (a shared or runtime folder): a link is never followed; reading fails with ELOOP,
    // writing replaces the link itself.
    refuse,
};

struct ReadResult {
    std::optional<std::string> bytes;
    // When there are no bytes: ENOENT (missing), ELOOP (a refused link), EISDIR (a folder), EINVAL (a FIFO, a
    // device, a socket), EFBIG (over the cap), or what open or read said (EACCES...).
    int error = 0;

    // The cap and the link rule the file was read with, for the message.
    std::size_t limit = 0;
    Links links = Links::refuse;

    explicit operator bool() const { return bytes.has_value(); }
    const std::string& operator*() const { return *bytes; }
    const std::string* operator->() const { return &*bytes; }
    bool missing() const { return !bytes && error == ENOENT; }
    // Why the file was not read, for a message: "not a regular file", "larger than 4 MiB"...
    std::string problem() const;
};

// The whole file when it is a regular file of at most `limit` bytes. Opening does not wait for a FIFO's writer and
// `fstat` decides before anything is read; a file that grows past the cap while it is read is refused too. Once
// `stop` is set, reading ends with ECANCELED (a file of hundreds of megabytes takes a while).
ReadResult read(const std::filesystem::path& path, std::size_t limit, Links links,
                const std::atomic<bool>* stop = nullptr);

struct WriteResult {
    // Empty when the file was written.
    std::string problem;
    int error = 0;

    explicit operator bool() const { return error == 0; }
};

// Replaces the file whole or not at all: a temporary file in the same folder, flushed to the disk, renamed over the
// old one, then the folder flushed. Creates missing folders. With Links::follow a link is written through to the
// file it names (the link stays a link); with Links::refuse a link is replaced. A name that holds something other
// than a regular file (a folder, a FIFO) is left alone and the write fails. The file gets `mode` when given,
// otherwise the permissions of the file it replaces, 0600 for a new one. On failure nothing is left behind.
WriteResult write(const std::filesystem::path& path, std::string_view bytes, Links links,
                  std::optional<mode_t> mode = std::nullopt);

// Writes a new file (0600) that appears whole or not at all and never replaces anything already at `path`, link or
// file: EEXIST then.
WriteResult create(const std::filesystem::path& path, std::string_view bytes);

// Renames whatever is at `from` (a file too large to read, a FIFO) to `to`, never replacing anything already there.
bool moveAside(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace RegularFile

} // namespace ferlune
