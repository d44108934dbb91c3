#pragma once

#include "Platform/Audio/LoweringRecord.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Audio/StreamOwners.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ferlune {

class RecordStore;

// The lowering itself, on the app-volume queue: which applications are lowered to which level, and the saved
// record of what to put back. Only the mailbox is shared with the main thread.
//
// Both servers remember a stream's level under its restore key, and a key (a role such as "music") may be shared
// by several applications. So the level to come back to is kept per application and key, only streams whose own
// application is no longer lowered are put back, and a level this program set is never taken for the user's.
// Once no application of a key is lowered, the server's memory of the key holds the user's level again, with the
// device and mute it has now.
class StreamLowering {
public:
    // A change the main thread asks for.
    struct Change {
        enum class Kind : std::uint8_t { set, reset, refresh };
        Kind kind = Kind::refresh;
        std::string bundleID;
        double level = 1;
        AppMatch match;
        std::uint64_t request = 0;
    };
    // What one run tells the main thread, in the order the changes were asked.
    struct Outcome {
        struct Answer {
            Change::Kind kind = Change::Kind::set;
            std::string bundleID;
            double level = 1;
            std::uint64_t request = 0;
            bool done = false;
        };
        bool listed = false;
        std::vector<Answer> answers;
        // Streams or record entries the server refused, to be tried again.
        bool leftovers = false;
    };

    // A level this close to full counts as full.
    static constexpr double fullLevel = 0.995;

    // `server` and `defaults` must outlive this object; the record is read here, the rest runs on the app-volume
    // queue.
    StreamLowering(SoundServer& server, RecordStore& defaults, StreamOwners owners);

    // The applications the record holds, as read at construction.
    std::vector<std::string> recordedApps() const;
    // Any thread. True when no run is queued yet: the caller queues one.
    bool post(std::vector<Change> changes);
    // One run: everything asked since the last one, on one listing of the streams.
    Outcome run();
    // Nothing is lowered and nothing is left to put back: the server need not be asked until the next change.
    bool holdsNothing() const { return levels_.empty() && record_.empty(); }
    // The playing streams' clients; none when the server cannot be listed.
    std::optional<std::vector<StreamOwners::Owner>> owners();

private:
    using Entry = LoweringRecord::Entry;
    // One stream of the listing with what this run knows of it.
    struct Seen {
        const SoundServer::Stream* stream = nullptr;
        std::string key;
        // The lowered application it belongs to.
        std::optional<std::string> lowered;
    };

    void apply(const std::vector<Change>& changes);
    std::vector<Seen> look(const std::vector<SoundServer::Stream>& streams);
    // Whether the stream sits at the level of an application lowered on its key.
    bool atLoweredLevel(const Seen& seen, const std::vector<Entry>& record) const;
    // Saves an entry for every application and key lowered for the first time, before anything is lowered.
    void recordNew(const std::vector<Seen>& seen);
    // Puts back the streams of applications no longer lowered, and the server's memory of keys no longer lowered
    // at all; answers the applications that refused.
    std::set<std::string> restore(const std::vector<Seen>& seen);
    void lower(const std::vector<Seen>& seen, std::set<std::string>& failed);
    bool writeMemory(const Entry& entry, std::optional<std::optional<std::vector<SoundServer::Remembered>>>& current);
    AppMatch matchOf(const std::string& app) const;
    SoundServer::StreamMemory memory();
    void assign(std::vector<Entry> record);

    SoundServer& server_;
    RecordStore& defaults_;
    StreamOwners owners_;
    std::map<std::string, double> levels_;
    std::map<std::string, AppMatch> matches_;
    // How to recognise every application lowered in this run, lowered still or not.
    std::map<std::string, AppMatch> known_;
    std::vector<Entry> record_;
    // Looked up once, again after the server could not be listed.
    std::optional<SoundServer::StreamMemory> memory_;
    bool asked_ = false;

    mutable std::mutex mailLock_;
    std::vector<Change> mail_;
    bool scheduled_ = false;
};

} // namespace ferlune
