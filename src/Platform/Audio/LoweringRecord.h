#pragma once

#include "Platform/Audio/SoundServer.h"

#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// What per-application volume must put back, saved before anything is lowered so that a crash leaves nothing
// lowered unrecorded: one entry per application and restore key lowered.
struct LoweringRecord {
    // The user defaults key of the record.
    static constexpr const char* defaultsKey = "appVolumeLowered";

    struct Entry {
        // The restore key of the application's streams.
        std::string key;
        // The application, by bundle identifier.
        std::string app;
        // The application's streams' level per channel before its first lowering: where they go back.
        std::vector<double> previous;
        // The level a new stream of the key starts at when nothing is lowered: the user's level, which the
        // server's memory holds again once no application of the key is lowered. Shared by every entry of the
        // key.
        std::vector<double> keyLevel;
        // The mute last seen on the key's streams, which a write of the key's memory must keep.
        bool keyMuted = false;
        // Whether the server's entry for the key was read when the key was first lowered; `saved` is that entry,
        // none when the server had none.
        bool savedKnown = false;
        std::optional<SoundServer::Remembered> saved;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static std::string encode(const std::vector<Entry>& entries);
    // The readable entries of a stored record, one per application and key; unreadable ones are left out.
    static std::vector<Entry> decode(const std::string& text);
};

} // namespace ferlune
