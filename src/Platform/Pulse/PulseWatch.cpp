/*
 * Keeps a second libpulse connection, on its own threaded main loop, that subscribes to the
 * server's change events and hands them to registered handlers. The Loop connects as it is made.
 * When the context fails or ends, it drops it, tells the handlers they are disconnected and sets a
 * reconnect timer. An inotify watch on the socket folders forces an immediate try, then a run of
 * quick retries, when a socket appears. Once the subscription is confirmed, handlers hear
 * connected, then the events of the facilities they asked for. Sink and server changes are read in
 * full before delivery, and repeated reads are merged.
 */
#include "PulseWatch.h"
#include "PulseInfo.h"
#include "PulseSockets.h"

#include "GestureCore/FileDescriptor.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <sys/inotify.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace ferlune {

using pulse::sinkOf;
using pulse::textOf;

// Everything below runs on libpulse's thread with its lock held, except the constructor, the destructor and
// add/remove, which take the lock.
class PulseWatch::Loop {
public:
    // Setup runs under the loop lock before the thread starts. If pa_threaded_mainloop_new failed,
    // nothing else is made and started() reports false.
    Loop(std::string clientName, std::optional<std::string> server, Backoff retries)
        : clientName_(std::move(clientName)), server_(std::move(server)), retries_(retries),
          loop_(pa_threaded_mainloop_new()) {
        if (loop_ == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(loop_);
        watchSockets();
        connect();
        pa_threaded_mainloop_unlock(loop_);
        // If the thread cannot start, everything made above is undone and loop_ is nulled, so
        // started() reports false and the destructor does nothing.
        if (pa_threaded_mainloop_start(loop_) < 0) {
            dropContext();
            freeEvents();
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }

    // The thread is stopped first so that no callback runs while the context and events are freed.
    // Both are freed through the loop's API, so the loop is freed last.
    ~Loop() {
        if (loop_ == nullptr) {
            return;
        }
        pa_threaded_mainloop_stop(loop_);
        dropContext();
        freeEvents();
        pa_threaded_mainloop_free(loop_);
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    bool started() const { return loop_ != nullptr; }
    // Atomic, because any thread may ask, while only the loop thread writes it.
    bool listening() const { return listening_.load(); }

    // Each add takes the next key. The server is asked again only when the new facilities add
    // bits: with wanted_ sink|server, a handler for sink alone changes nothing.
    int add(Handler handler, Facilities facilities) {
        Locked locked(loop_);
        handlers_.emplace(++lastKey_, Listener{facilities, std::move(handler)});
        if ((wanted_ | facilities) != wanted_) {
            wanted_ |= facilities;
            // Connected (a subscription may be on its way): the server is told now, after it; else as the
            // connection is made.
            if (context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY) {
                // No completion callback here, so a widened subscription sends no second connected
                // event. When not yet ready, onState's subscribe carries the widened wanted_.
                if (pa_operation* operation = pa_context_subscribe(context_, maskOf(wanted_), nullptr, nullptr)) {
                    pa_operation_unref(operation);
                }
            }
        }
        return lastKey_;
    }

    // A handler may call this from inside deliver(); Locked then skips the lock that the loop
    // thread already holds.
    void remove(int key) {
        Locked locked(loop_);
        handlers_.erase(key);
    }

private:
    // The loop's lock, unless this thread is the loop's own (a handler removing itself), which holds it already.
    class Locked {
    public:
        // Taking the threaded main loop's lock from its own thread would deadlock, so inside that
        // thread no lock is taken.
        explicit Locked(pa_threaded_mainloop* loop)
            : loop_(loop != nullptr && !pa_threaded_mainloop_in_thread(loop) ? loop : nullptr) {
            if (loop_ != nullptr) {
                pa_threaded_mainloop_lock(loop_);
            }
        }
        ~Locked() {
            if (loop_ != nullptr) {
                pa_threaded_mainloop_unlock(loop_);
            }
        }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // Connection changes go to every handler whatever its facilities; other events go only to
    // handlers whose facilities include the event's bit.
    void deliver(const Event& event) {
        const bool everyone = event.kind == Event::Kind::connected || event.kind == Event::Kind::disconnected;
        // A handler may remove itself or another; the copy of the keys keeps the walk valid.
        std::vector<int> keys;
        keys.reserve(handlers_.size());
        for (const auto& entry : handlers_) {
            keys.push_back(entry.first);
        }
        // A key removed earlier in this walk is no longer found and not called; a handler added
        // during the walk does not hear this event.
        for (int key : keys) {
            if (auto found = handlers_.find(key);
                found != handlers_.end() && (everyone || (found->second.facilities & facility(event.facility)) != 0)) {
                found->second.handler(event);
            }
        }
    }

    // Facilities without an entry in the table add nothing to the mask.
    static pa_subscription_mask_t maskOf(Facilities wanted) {
        const std::pair<Facility, pa_subscription_mask_t> masks[] = {
            {Facility::sink, PA_SUBSCRIPTION_MASK_SINK},
            {Facility::source, PA_SUBSCRIPTION_MASK_SOURCE},
            {Facility::sinkInput, PA_SUBSCRIPTION_MASK_SINK_INPUT},
            {Facility::sourceOutput, PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT},
            {Facility::server, PA_SUBSCRIPTION_MASK_SERVER},
        };
        unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
        for (const auto& [f, bits] : masks) {
            if ((wanted & facility(f)) != 0) {
                mask |= bits;
            }
        }
        return static_cast<pa_subscription_mask_t>(mask);
    }

    // Both failure paths end in scheduleRetry, so the watch keeps trying. A connect that starts
    // reports its outcome later through onState.
    void connect() {
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName_.c_str());
        if (context_ == nullptr) {
            scheduleRetry();
            return;
        }
        pa_context_set_state_callback(context_, &Loop::onState, this);
        pa_context_set_subscribe_callback(context_, &Loop::onEvent, this);
        // Never start a sound server of our own, as the request connection does not.
        if (pa_context_connect(context_, server_ ? server_->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            scheduleRetry();
        }
    }

    // The callbacks are cleared before disconnecting, so the state change that disconnecting
    // causes does not re-enter onState for a context already being dropped.
    void dropContext() {
        if (context_ == nullptr) {
            return;
        }
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
        // Pending reads die with the context and never answer. Unless their records are reset, a
        // later readSink or readServer would only mark them again and never read.
        sinkReads_.clear();
        serverRead_ = Read::idle;
    }

    void freeEvents() {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        if (retry_ != nullptr) {
            api->time_free(retry_);
            retry_ = nullptr;
        }
        if (socketFolders_ != nullptr) {
            api->io_free(socketFolders_);
            socketFolders_ = nullptr;
        }
    }

    // Watches the folders of the server's sockets for a socket made there. Without inotify, or for a server at
    // a network address, the retries alone find it.
    void watchSockets() {
        // Example: with only XDG_RUNTIME_DIR=R set, the one socket is R/pulse/native.
        sockets_ = pulse::serverSockets(server_);
        if (sockets_.empty()) {
            return;
        }
        // Non-blocking, so the drain loop in onSocketFolder stops once the queue is empty.
        folders_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!folders_) {
            return;
        }
        armFolders();
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        // The main loop polls the inotify descriptor itself, so folder events arrive on the loop
        // thread with its lock held, like every other callback.
        socketFolders_ = api->io_new(api, folders_.get(), PA_IO_EVENT_INPUT, &Loop::onSocketFolder, this);
    }

    // The socket's own folder, or the one above while the server has not made its own yet (PulseAudio and
    // pipewire-pulse make "pulse" in the runtime folder as they start). A folder watched already is watched once.
    void armFolders() {
        for (const auto& socket : sockets_) {
            std::error_code error;
            // Example: for R/pulse/native with no R/pulse yet, R is watched. Creating R/pulse
            // fires an event there, and the next armFolders then watches R/pulse as well.
            auto folder = socket.parent_path();
            if (!std::filesystem::is_directory(folder, error)) {
                folder = folder.parent_path();
            }
            if (std::filesystem::is_directory(folder, error)) {
                // A folder that went meanwhile is left to the retries.
                static_cast<void>(
                    ::inotify_add_watch(folders_.get(), folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR));
            }
        }
    }

    bool socketPresent() const {
        std::error_code error;
        return std::any_of(sockets_.begin(), sockets_.end(),
                           [&](const auto& socket) { return std::filesystem::exists(socket, error); });
    }

    // The events are drained but not inspected: any creation in a watched folder simply prompts a
    // check of the socket paths themselves.
    static void onSocketFolder(pa_mainloop_api* /*api*/, pa_io_event* /*event*/, int fd, pa_io_event_flags_t /*flags*/,
                               void* userdata) {
        auto* self = static_cast<Loop*>(userdata);
        alignas(inotify_event) std::array<char, 4096> buffer{};
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        self->armFolders();
        // Only without a context: a connect already under way, or a live connection, is left
        // alone.
        if (self->context_ == nullptr && self->socketPresent()) {
            // The server is starting: try now, and soon again while it makes its socket but does not listen yet.
            self->retries_.reset();
            self->quickTries_ = quickTries;
            self->connect();
        }
    }

    // Quick tries are spent first, quickTry apart, without touching the back-off. After that, each
    // failure is reported to retries_ and its delay is used. The one timer is reused, and
    // restarting it replaces any earlier pending time.
    void scheduleRetry() {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        double delay = quickTry;
        if (quickTries_ > 0) {
            --quickTries_;
        } else {
            retries_.failed();
            delay = retries_.delay();
        }
        timeval when{};
        // The delay is in seconds and libpulse wants microseconds: 0.1 becomes 100000.
        pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(delay * PA_USEC_PER_SEC));
        if (retry_ == nullptr) {
            retry_ = api->time_new(api, &when, &Loop::onRetry, this);
        } else {
            api->time_restart(retry_, &when);
        }
    }

    // If a socket event made a context meanwhile, the timer does nothing.
    static void onRetry(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const timeval* /*when*/, void* userdata) {
        auto* self = static_cast<Loop*>(userdata);
        if (self->context_ == nullptr) {
            self->connect();
        }
    }

    // The connecting states fall to default; only readiness and the two end states act.
    static void onState(pa_context* context, void* userdata) {
        auto* self = static_cast<Loop*>(userdata);
        switch (pa_context_get_state(context)) {
        // Subscribing on readiness covers every facility wanted so far, including those added
        // while no connection was up.
        case PA_CONTEXT_READY: {
            if (pa_operation* operation =
                    pa_context_subscribe(context, maskOf(self->wanted_), &Loop::onSubscribed, self)) {
                pa_operation_unref(operation);
            }
            return;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            // The exchange tells whether connected had been delivered. So disconnected goes out
            // once per connection, and only after a connected.
            const bool was = self->listening_.exchange(false);
            self->dropContext();
            self->scheduleRetry();
            if (was) {
                self->deliver(Event{Event::Kind::disconnected, Facility::server, PulseConnection::noIndex, {}, {}});
            }
            return;
        }
        default:
            return;
        }
    }

    // A refused subscription leaves listening false and delivers nothing.
    static void onSubscribed(pa_context* /*context*/, int success, void* userdata) {
        auto* self = static_cast<Loop*>(userdata);
        if (success == 0) {
            return;
        }
        self->listening_.store(true);
        // A working subscription starts the back-off afresh and drops any quick tries left.
        self->retries_.reset();
        self->quickTries_ = 0;
        self->deliver(Event{Event::Kind::connected, Facility::server, PulseConnection::noIndex, {}, {}});
    }

    // Sink and server changes are read in full first, so handlers get the new state. Removals of
    // sinks, and every source, sink input and source output event, are delivered with only the
    // index.
    static void onEvent(pa_context* /*context*/, pa_subscription_event_type_t type, std::uint32_t index,
                        void* userdata) {
        auto* self = static_cast<Loop*>(userdata);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        const Event::Kind kind = removed ? Event::Kind::removed : Event::Kind::changed;
        switch (facility) {
        case PA_SUBSCRIPTION_EVENT_SINK:
            if (removed) {
                self->deliver(Event{kind, Facility::sink, index, {}, {}});
            } else {
                // New and changed sinks are both read, since the kind here is only removed or
                // changed.
                self->readSink(index);
            }
            return;
        // Every server event, whatever its type, leads to a read of the server info.
        case PA_SUBSCRIPTION_EVENT_SERVER:
            self->readServer();
            return;
        case PA_SUBSCRIPTION_EVENT_SOURCE:
            self->deliver(Event{kind, Facility::source, index, {}, {}});
            return;
        case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
            // The last field marks a newly created stream, which otherwise arrives with kind
            // changed like any change.
            self->deliver(Event{kind,
                                Facility::sinkInput,
                                index,
                                {},
                                {},
                                (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_NEW});
            return;
        case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT:
            self->deliver(Event{kind, Facility::sourceOutput, index, {}, {}});
            return;
        default:
            return;
        }
    }

    // A read under way when the same thing changes again is not doubled: it is made once more when it answers, so
    // a burst of changes costs at most two reads and the last answer is the latest state.
    enum class Read : std::uint8_t { idle, running, again };

    // One sink's read, kept by the loop until it answers (a dropped context answers none of them).
    struct SinkRead {
        Loop* self;
        std::uint32_t index;
        // Running until the answer comes; again when another change event arrived meanwhile.
        Read state = Read::running;
        // Filled by the item callback; stays empty when no item came back.
        std::optional<PulseConnection::Sink> sink;
    };

    // Example: three change events for sink 5 arrive while its read runs. The first starts a read,
    // the other two only set again, and at the end of the list one more read follows, two reads in
    // all.
    void readSink(std::uint32_t index) {
        if (auto found = sinkReads_.find(index); found != sinkReads_.end()) {
            found->second->state = Read::again;
            return;
        }
        // The record's address is the callback's userdata, so it must stay put until the end of
        // the list; the unique_ptr keeps it stable as the map changes.
        auto read = std::make_unique<SinkRead>(SinkRead{this, index, Read::running, std::nullopt});
        pa_operation* operation = pa_context_get_sink_info_by_index(context_, index, &Loop::onSink, read.get());
        // A request that was not sent leaves no record, so the next change event tries afresh.
        if (operation == nullptr) {
            return;
        }
        pa_operation_unref(operation);
        sinkReads_.emplace(index, std::move(read));
    }

    // libpulse calls this once for each item with eol 0, then once with eol nonzero. The record is
    // erased at the end, so its fields are copied out first.
    static void onSink(pa_context* /*context*/, const pa_sink_info* info, int eol, void* userdata) {
        auto* read = static_cast<SinkRead*>(userdata);
        if (eol == 0) {
            if (info != nullptr) {
                read->sink = sinkOf(*info);
            }
            return;
        }
        Loop* self = read->self;
        const std::uint32_t index = read->index;
        const bool again = read->state == Read::again;
        std::optional<PulseConnection::Sink> sink = std::move(read->sink);
        // Erasing before delivering lets the repeat below, or a handler, start a fresh read rather
        // than only mark this finished one.
        self->sinkReads_.erase(index);
        if (sink) {
            self->deliver(Event{Event::Kind::changed, Facility::sink, index, std::move(sink), {}});
        }
        if (again) {
            self->readSink(index);
        }
    }

    void readServer() {
        if (serverRead_ != Read::idle) {
            serverRead_ = Read::again;
            return;
        }
        serverRead_ = Read::running;
        // The lambda captures nothing, so it converts to libpulse's plain function pointer; the
        // Loop travels as userdata.
        pa_operation* operation = pa_context_get_server_info(
            context_,
            [](pa_context* /*context*/, const pa_server_info* info, void* userdata) {
                auto* self = static_cast<Loop*>(userdata);
                // The state is reset to idle before the repeat below, so that readServer starts a
                // new request instead of only marking again.
                const bool again = self->serverRead_ == Read::again;
                self->serverRead_ = Read::idle;
                // Without info nothing is delivered, but a pending repeat still runs.
                if (info != nullptr) {
                    PulseConnection::ServerInfo server{textOf(info->default_sink_name),
                                                       textOf(info->default_source_name), textOf(info->server_name)};
                    self->deliver(
                        Event{Event::Kind::changed, Facility::server, PulseConnection::noIndex, {}, std::move(server)});
                }
                if (again) {
                    self->readServer();
                }
            },
            this);
        // A request that could not be sent returns the state to idle, so the next server event
        // tries again.
        if (operation == nullptr) {
            serverRead_ = Read::idle;
            return;
        }
        pa_operation_unref(operation);
    }

    // After the socket appeared: how often, and how soon, to try again before the back-off takes over.
    static constexpr int quickTries = 20;
    // Together with quickTries: up to 20 tries 0.1 s apart, about 2 s of fast tries after the
    // socket appears.
    static constexpr double quickTry = 0.1;

    std::string clientName_;
    std::optional<std::string> server_;
    Backoff retries_;
    // Tries left at quickTry spacing; set by a socket event, cleared by a working subscription.
    int quickTries_ = 0;
    // Null when the main loop could not be made or started.
    pa_threaded_mainloop* loop_;
    pa_context* context_ = nullptr;
    // The one reconnect timer, made at the first retry and restarted after that.
    pa_time_event* retry_ = nullptr;
    std::vector<std::filesystem::path> sockets_;
    // The inotify descriptor; invalid when there is nothing to watch or inotify failed.
    FileDescriptor folders_;
    // The main loop's watch on folders_, freed by freeEvents.
    pa_io_event* socketFolders_ = nullptr;
    std::atomic<bool> listening_{false};
    struct Listener {
        Facilities facilities = allFacilities;
        Handler handler;
    };
    // Keyed by add()'s key; the ascending keys make delivery follow the order of registration.
    std::map<int, Listener> handlers_;
    // What the handlers want to hear of, all together.
    Facilities wanted_ = 0;
    int lastKey_ = 0;
    // Reads under way by sink index, at most one record per sink.
    std::map<std::uint32_t, std::unique_ptr<SinkRead>> sinkReads_;
    Read serverRead_ = Read::idle;
};

// The Loop is made even when its main loop fails; started() reports that.
PulseWatch::PulseWatch(std::string clientName, std::optional<std::string> server, Backoff retries)
    : loop_(std::make_unique<Loop>(std::move(clientName), std::move(server), retries)) {}

PulseWatch::~PulseWatch() = default;

bool PulseWatch::started() const {
    return loop_->started();
}

bool PulseWatch::listening() const {
    return loop_->listening();
}

// Returns the key that remove() takes; the handler is called on the loop's thread.
int PulseWatch::add(Handler handler, Facilities facilities) {
    return loop_->add(std::move(handler), facilities);
}

void PulseWatch::remove(int key) {
    loop_->remove(key);
}

} // namespace ferlune
