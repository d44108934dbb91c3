#include "PulseConnection.h"
#include "PulseInfo.h"

#include "PulseWatch.h"

#include <pulse/context.h>
#include <pulse/ext-stream-restore.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>

namespace ferlune {

namespace {

using pulse::channelsOf;
using pulse::propertiesOf;
using pulse::sinkOf;
using pulse::textOf;

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadlineFromNow(double timeout = PulseConnection::requestTimeout) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout));
}

struct OperationUnref {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

std::optional<pa_cvolume> toCvolume(const std::vector<std::uint32_t>& volume) {
    if (volume.empty() || volume.size() > PA_CHANNELS_MAX) {
        return std::nullopt;
    }
    pa_cvolume result{};
    result.channels = static_cast<std::uint8_t>(volume.size());
    for (std::size_t i = 0; i < volume.size(); ++i) {
        result.values[i] = std::min<std::uint32_t>(volume[i], PA_VOLUME_MAX);
    }
    return result;
}

// The answer of a list request: the items in the server's order, complete once `done`.
template <typename Item> struct ListReply {
    bool done = false;
    bool failed = false;
    std::vector<Item> items;
};

template <typename Info, typename Item, Item (*convert)(const Info&)>
void onListItem(pa_context* /*context*/, const Info* info, int eol, void* userdata) {
    auto* reply = static_cast<ListReply<Item>*>(userdata);
    if (eol != 0) {
        reply->done = true;
        reply->failed = eol < 0;
        return;
    }
    if (info != nullptr) {
        reply->items.push_back(convert(*info));
    }
}

PulseConnection::Source sourceOf(const pa_source_info& info) {
    PulseConnection::Source source;
    source.index = info.index;
    source.name = textOf(info.name);
    source.description = textOf(info.description);
    source.properties = propertiesOf(info.proplist);
    source.volume = channelsOf(info.volume);
    source.muted = info.mute != 0;
    source.monitorOfSink = info.monitor_of_sink;
    return source;
}

PulseConnection::SinkInput sinkInputOf(const pa_sink_input_info& info) {
    PulseConnection::SinkInput input;
    input.index = info.index;
    input.sink = info.sink;
    input.properties = propertiesOf(info.proplist);
    input.volume = channelsOf(info.volume);
    input.corked = info.corked != 0;
    input.muted = info.mute != 0;
    return input;
}

PulseConnection::SourceOutput sourceOutputOf(const pa_source_output_info& info) {
    PulseConnection::SourceOutput output;
    output.index = info.index;
    output.source = info.source;
    output.properties = propertiesOf(info.proplist);
    output.corked = info.corked != 0;
    return output;
}

struct ServerReply {
    bool done = false;
    PulseConnection::ServerInfo info;
};

void onServerInfo(pa_context* /*context*/, const pa_server_info* info, void* userdata) {
    auto* reply = static_cast<ServerReply*>(userdata);
    reply->done = true;
    if (info != nullptr) {
        reply->info.defaultSink = textOf(info->default_sink_name);
        reply->info.defaultSource = textOf(info->default_source_name);
        reply->info.serverName = textOf(info->server_name);
    }
}

struct SuccessReply {
    bool done = false;
    bool success = false;
};

void onSuccess(pa_context* /*context*/, int success, void* userdata) {
    auto* reply = static_cast<SuccessReply*>(userdata);
    reply->done = true;
    reply->success = success != 0;
}

PulseConnection::RestoreEntry restoreEntryOf(const pa_ext_stream_restore_info& info) {
    PulseConnection::RestoreEntry entry;
    entry.key = textOf(info.name);
    entry.device = textOf(info.device);
    entry.muted = info.mute != 0;
    entry.volume = channelsOf(info.volume);
    if (!entry.volume.empty() && pa_channel_map_valid(&info.channel_map) != 0) {
        char text[PA_CHANNEL_MAP_SNPRINT_MAX];
        entry.channelMap = pa_channel_map_snprint(text, sizeof text, &info.channel_map);
    }
    return entry;
}

void onRestoreEntry(pa_context* /*context*/, const pa_ext_stream_restore_info* info, int eol, void* userdata) {
    onListItem<pa_ext_stream_restore_info, PulseConnection::RestoreEntry, restoreEntryOf>(nullptr, info, eol, userdata);
}

} // namespace

// A private main loop and context, driven on the calling thread only while a request waits for its answer.
class PulseConnection::Context {
public:
    Context(const std::string& clientName, const std::optional<std::string>& server,
            std::atomic<std::uint64_t>& exchanges, std::atomic<Reach>& reach, Deadline deadline)
        : loop_(pa_mainloop_new()), exchanges_(exchanges), reach_(reach) {
        if (loop_ != nullptr) {
            context_ = pa_context_new(pa_mainloop_get_api(loop_), clientName.c_str());
        }
        // Never start a sound server of our own; PULSE_SERVER and the client configuration say where it is.
        if (context_ == nullptr ||
            pa_context_connect(context_, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            reach_ = Reach::noServer;
            return;
        }
        finishConnecting(deadline);
    }

    ~Context() {
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_ != nullptr) {
            pa_mainloop_free(loop_);
        }
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool ready() const { return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY; }
    // Whether the handshake is under way: neither finished nor failed.
    bool connecting() const {
        if (context_ == nullptr) {
            return false;
        }
        const auto state = pa_context_get_state(context_);
        return PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY;
    }
    // Drives the handshake until it ends or the deadline passes.
    void finishConnecting(Deadline deadline) {
        const bool settled = runUntil([this] { return !connecting(); }, deadline);
        // A server that took the connection but has not finished the handshake is there, only silent (or slow).
        reach_ = ready() ? Reach::answered : (settled ? Reach::noServer : Reach::noAnswer);
    }
    pa_context* get() const { return context_; }

    // Waits for one request. On a time-out the request is cancelled, so its callback never sees the reply
    // record, which lives on the caller's stack.
    bool wait(pa_operation* raw, const std::function<bool()>& done, double timeout = requestTimeout) {
        Operation operation(raw);
        if (!operation) {
            return false;
        }
        ++exchanges_;
        const bool finished = runUntil(
            [&] {
                return done() || pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING ||
                       !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
            },
            deadlineFromNow(timeout));
        if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation.get());
            reach_ = PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ? Reach::noAnswer : Reach::noServer;
            return false;
        }
        // An answer, also a refusal, is the server answering.
        reach_ = PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ? Reach::answered : Reach::noServer;
        return finished && done();
    }

    // Writes what requests made since the loop last ran left to send, as far as the socket takes it, never
    // waiting: a few turns of the loop that do not block. A request is written once the loop has seen the socket
    // writable, which takes a turn or two; what the socket does not take now goes out when a caller next waits.
    void flush() {
        for (int turn = 0; turn < flushTurns; ++turn) {
            if (pa_mainloop_iterate(loop_, 0, nullptr) <= 0) {
                return;
            }
        }
    }

    // Waits for requests sent earlier, until `answered` or `deadline`; says in reach_ what it found, as wait does.
    bool awaitSent(const std::function<bool()>& answered, Deadline deadline) {
        const bool finished =
            runUntil([&] { return answered() || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }, deadline);
        const bool good = PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
        reach_ = !good ? Reach::noServer : (answered() ? Reach::answered : Reach::noAnswer);
        return finished && answered();
    }

    bool succeeded(pa_operation* operation, SuccessReply& reply, double timeout = requestTimeout) {
        return wait(
                   operation, [&] { return reply.done; }, timeout) &&
               reply.success;
    }

    template <typename Item>
    std::optional<std::vector<Item>> list(pa_operation* operation, ListReply<Item>& reply,
                                          double timeout = requestTimeout) {
        if (!wait(
                operation, [&] { return reply.done; }, timeout) ||
            reply.failed) {
            return std::nullopt;
        }
        return std::move(reply.items);
    }

private:
    static constexpr int flushTurns = 4;

    // Drives the loop until `done` or the deadline; false on a time-out or a broken connection.
    bool runUntil(const std::function<bool()>& done, Deadline deadline) {
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0) {
                return false;
            }
        }
        return true;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::atomic<std::uint64_t>& exchanges_;
    std::atomic<Reach>& reach_;
};

// A volume change and its optional mute, sent and not yet confirmed. The replies live here, so that whoever drives
// the connection may deliver them; requests still unanswered when it goes are cancelled, so that their callbacks
// never see it.
struct PulseConnection::Sent {
    Deadline deadline;
    SuccessReply volumeReply;
    SuccessReply muteReply;
    Operation volume;
    Operation mute;

    Sent() = default;
    Sent(const Sent&) = delete;
    Sent& operator=(const Sent&) = delete;
    ~Sent() {
        for (const Operation* operation : {&volume, &mute}) {
            if (*operation && pa_operation_get_state(operation->get()) == PA_OPERATION_RUNNING) {
                pa_operation_cancel(operation->get());
            }
        }
    }

    bool answered() const { return volumeReply.done && (!mute || muteReply.done); }
    bool confirmed() const { return volumeReply.success && (!mute || muteReply.success); }
};

PulseConnection::PulseConnection(std::string clientName, std::optional<std::string> server, double listTimeout)
    : clientName_(std::move(clientName)), server_(std::move(server)), listTimeout_(listTimeout) {}
PulseConnection::~PulseConnection() {
    // Before the context goes: its requests are cancelled while it is still there.
    sent_.reset();
}

PulseConnection::Context* PulseConnection::context() {
    const auto deadline = deadlineFromNow(longWait());
    if (context_ && context_->connecting()) {
        // A loaded server may take longer over the handshake than one request waits: the handshake goes on where
        // the last request left it, instead of starting again and never finishing.
        context_->finishConnecting(deadline);
    }
    if (context_ && context_->ready()) {
        return context_.get();
    }
    if (!context_ || !context_->connecting()) {
        sent_.reset();
        context_.reset();
        context_ = std::make_unique<Context>(clientName_, server_, exchanges_, reach_, deadline);
    }
    return context_->ready() ? context_.get() : nullptr;
}

void PulseConnection::close() {
    std::lock_guard guard(lock_);
    sent_.reset();
    context_.reset();
}

bool PulseConnection::reachable() {
    std::lock_guard guard(lock_);
    return context() != nullptr;
}

std::optional<PulseConnection::ServerInfo> PulseConnection::serverInfo() {
    std::lock_guard guard(lock_);
    auto* link = context();
    if (link == nullptr) {
        return std::nullopt;
    }
    ServerReply reply;
    // Per-application volume asks which server it is before it lowers anything: a connection that may wait, waits.
    if (!link->wait(
            pa_context_get_server_info(link->get(), onServerInfo, &reply), [&] { return reply.done; }, longWait())) {
        return std::nullopt;
    }
    return reply.info;
}

std::optional<PulseConnection::Sink> PulseConnection::sink(const std::string& name) {
    std::lock_guard guard(lock_);
    auto* link = context();
    if (link == nullptr) {
        return std::nullopt;
    }
    ListReply<Sink> reply;
    // A sink that does not exist ends the request with an error; that is "no such sink" here.
    link->wait(
        pa_context_get_sink_info_by_name(link->get(), name.c_str(), onListItem<pa_sink_info, Sink, sinkOf>, &reply),
        [&] { return reply.done; });
    if (reply.items.empty()) {
        return std::nullopt;
    }
    return reply.items.front();
}

template <typename Info, typename Item, Item (*convert)(const Info&), typename Start>
std::optional<std::vector<Item>> PulseConnection::listAll(Start start) {
    std::lock_guard guard(lock_);
    auto* link = context();
    if (link == nullptr) {
        return std::nullopt;
    }
    ListReply<Item> reply;
    return link->list(start(link->get(), onListItem<Info, Item, convert>, &reply), reply, listTimeout_);
}

template <typename Start> bool PulseConnection::confirmed(Start start, double timeout) {
    std::lock_guard guard(lock_);
    auto* link = context();
    if (link == nullptr) {
        return false;
    }
    SuccessReply reply;
    return link->succeeded(start(link->get(), onSuccess, &reply), reply, timeout);
}

std::optional<std::vector<PulseConnection::Sink>> PulseConnection::sinks() {
    return listAll<pa_sink_info, Sink, sinkOf>(pa_context_get_sink_info_list);
}

std::optional<std::vector<PulseConnection::Source>> PulseConnection::sources() {
    return listAll<pa_source_info, Source, sourceOf>(pa_context_get_source_info_list);
}

std::optional<std::vector<PulseConnection::SinkInput>> PulseConnection::sinkInputs() {
    return listAll<pa_sink_input_info, SinkInput, sinkInputOf>(pa_context_get_sink_input_info_list);
}

std::optional<std::vector<PulseConnection::SourceOutput>> PulseConnection::sourceOutputs() {
    return listAll<pa_source_output_info, SourceOutput, sourceOutputOf>(pa_context_get_source_output_info_list);
}

bool PulseConnection::setSinkVolume(std::uint32_t sink, const std::vector<std::uint32_t>& volume) {
    const auto raw = toCvolume(volume);
    return raw && confirmed([&](pa_context* c, pa_context_success_cb_t done, void* reply) {
               return pa_context_set_sink_volume_by_index(c, sink, &*raw, done, reply);
           });
}

bool PulseConnection::setSinkVolumeAndMute(std::uint32_t sink, const std::vector<std::uint32_t>& volume,
                                           std::optional<bool> muted) {
    if (!muted) {
        return setSinkVolume(sink, volume);
    }
    const auto raw = toCvolume(volume);
    std::lock_guard guard(lock_);
    auto* link = context();
    if (link == nullptr || !raw) {
        return false;
    }
    SuccessReply volumeReply;
    SuccessReply muteReply;
    Operation volumeOperation(pa_context_set_sink_volume_by_index(link->get(), sink, &*raw, onSuccess, &volumeReply));
    if (!volumeOperation) {
        return false;
    }
    // The server answers in order: once the mute is confirmed, so is the volume.
    const bool muteDone = link->succeeded(
        pa_context_set_sink_mute_by_index(link->get(), sink, *muted ? 1 : 0, onSuccess, &muteReply), muteReply);
    if (!volumeReply.done) {
        pa_operation_cancel(volumeOperation.get());
        return false;
    }
    return muteDone && volumeReply.success;
}

bool PulseConnection::sendSinkVolumeAndMute(std::uint32_t sink, const std::vector<std::uint32_t>& volume,
                                            std::optional<bool> muted) {
    const auto raw = toCvolume(volume);
    // Never waits: not for another thread's request, not for a handshake, not for an earlier change's answer.
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || !raw || sent_ || !context_ || !context_->ready()) {
        return false;
    }
    auto sent = std::make_unique<Sent>();
    sent->deadline = deadlineFromNow();
    sent->volume.reset(
        pa_context_set_sink_volume_by_index(context_->get(), sink, &*raw, onSuccess, &sent->volumeReply));
    if (!sent->volume) {
        return false;
    }
    if (muted) {
        sent->mute.reset(
            pa_context_set_sink_mute_by_index(context_->get(), sink, *muted ? 1 : 0, onSuccess, &sent->muteReply));
        if (!sent->mute) {
            return false;
        }
    }
    ++exchanges_;
    context_->flush();
    sent_ = std::move(sent);
    return true;
}

bool PulseConnection::confirmSent() {
    std::lock_guard guard(lock_);
    // Goes at the end of this call: its requests are cancelled then when still unanswered.
    const std::unique_ptr<Sent> sent = std::move(sent_);
    if (!sent || !context_) {
        return false;
    }
    return context_->awaitSent([&] { return sent->answered(); }, sent->deadline) && sent->confirmed();
}

PulseWatch& PulseConnection::watch() {
    std::lock_guard guard(watchLock_);
    if (!watch_) {
        watch_ = std::make_unique<PulseWatch>(clientName_, server_);
    }
    return *watch_;
}

bool PulseConnection::setSinkMute(std::uint32_t sink, bool muted) {
    return confirmed([&](pa_context* c, pa_context_success_cb_t done, void* reply) {
        return pa_context_set_sink_mute_by_index(c, sink, muted ? 1 : 0, done, reply);
    });
}

bool PulseConnection::setSourceVolume(const std::string& source, const std::vector<std::uint32_t>& volume) {
    const auto raw = toCvolume(volume);
    return raw && confirmed([&](pa_context* c, pa_context_success_cb_t done, void* reply) {
               return pa_context_set_source_volume_by_name(c, source.c_str(), &*raw, done, reply);
           });
}

bool PulseConnection::setSourceMute(const std::string& source, bool muted) {
    return confirmed([&](pa_context* c, pa_context_success_cb_t done, void* reply) {
        return pa_context_set_source_mute_by_name(c, source.c_str(), muted ? 1 : 0, done, reply);
    });
}

bool PulseConnection::setDefaultSink(const std::string& sink) {
    return confirmed([&](pa_context* c, pa_context_success_cb_t done, void* reply) {
        return pa_context_set_default_sink(c, sink.c_str(), done, reply);
    });
}

bool PulseConnection::setSinkInputVolume(std::uint32_t input, const std::vector<std::uint32_t>& volume) {
    const auto raw = toCvolume(volume);
    const auto request = [&](pa_context* c, pa_context_success_cb_t done, void* reply) {
        return pa_context_set_sink_input_volume(c, input, &*raw, done, reply);
    };
    return raw && confirmed(request, longWait());
}

std::vector<bool>
PulseConnection::setSinkInputVolumes(const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& changes) {
    std::vector<bool> confirmed(changes.size(), false);
    if (changes.empty()) {
        return confirmed;
    }
    std::lock_guard guard(lock_);
    auto* link = context();
    if (link == nullptr) {
        return confirmed;
    }
    // The replies live here until every request has answered or been cancelled.
    std::vector<SuccessReply> replies(changes.size());
    std::vector<Operation> operations(changes.size());
    std::size_t last = changes.size();
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (const auto raw = toCvolume(changes[i].second)) {
            operations[i].reset(
                pa_context_set_sink_input_volume(link->get(), changes[i].first, &*raw, onSuccess, &replies[i]));
            if (operations[i]) {
                last = i;
            }
        }
    }
    if (last == changes.size()) {
        return confirmed;
    }
    exchanges_ += static_cast<std::uint64_t>(
        std::count_if(operations.begin(), operations.end(), [](const Operation& o) { return o != nullptr; }) - 1);
    // The server answers in order: once the last is answered, so is every one before it.
    link->wait(
        pa_operation_ref(operations[last].get()), [&] { return replies[last].done; }, longWait());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (operations[i] && pa_operation_get_state(operations[i].get()) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operations[i].get());
        }
        confirmed[i] = replies[i].done && replies[i].success;
    }
    return confirmed;
}

std::optional<std::vector<PulseConnection::RestoreEntry>> PulseConnection::restoreEntries() {
    std::lock_guard guard(lock_);
    auto* link = context();
    if (link == nullptr) {
        return std::nullopt;
    }
    ListReply<RestoreEntry> reply;
    return link->list(pa_ext_stream_restore_read(link->get(), onRestoreEntry, &reply), reply, listTimeout_);
}

bool PulseConnection::writeRestoreEntry(const RestoreEntry& entry) {
    pa_ext_stream_restore_info info{};
    info.name = entry.key.c_str();
    info.device = entry.device.empty() ? nullptr : entry.device.c_str();
    info.mute = entry.muted ? 1 : 0;
    if (const auto raw = toCvolume(entry.volume)) {
        info.volume = *raw;
        if (entry.channelMap.empty() || pa_channel_map_parse(&info.channel_map, entry.channelMap.c_str()) == nullptr ||
            info.channel_map.channels != raw->channels) {
            pa_channel_map_init_extend(&info.channel_map, raw->channels, PA_CHANNEL_MAP_DEFAULT);
        }
    } else {
        // No volume: the entry keeps none, and the stream its own.
        pa_channel_map_init_mono(&info.channel_map);
        info.volume.channels = 0;
    }
    return confirmed(
        [&](pa_context* c, pa_context_success_cb_t done, void* reply) {
            return pa_ext_stream_restore_write(c, PA_UPDATE_REPLACE, &info, 1, 0, done, reply);
        },
        longWait());
}

bool PulseConnection::deleteRestoreEntry(const std::string& key) {
    const char* keys[] = {key.c_str(), nullptr};
    return confirmed([&](pa_context* c, pa_context_success_cb_t done,
                         void* reply) { return pa_ext_stream_restore_delete(c, keys, done, reply); },
                     longWait());
}

std::uint32_t PulseConnection::average(const std::vector<std::uint32_t>& volume) {
    if (volume.empty()) {
        return 0;
    }
    const std::uint64_t sum = std::accumulate(volume.begin(), volume.end(), std::uint64_t{0});
    return static_cast<std::uint32_t>(sum / volume.size());
}

} // namespace ferlune
