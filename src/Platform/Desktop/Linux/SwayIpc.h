#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace ferlune {

// A client of sway's IPC socket (SWAYSOCK): messages are "i3-ipc", a 32-bit payload length and a 32-bit type in
// the machine's byte order, then a JSON payload. Replies come in the order of the requests; events, whose type has
// the high bit set, come between them once subscribed. The socket is read by the main thread's event loop and never
// waited on. Main thread.
class SwayIpc {
public:
    enum class Message : std::uint32_t {
        runCommand = 0,
        getWorkspaces = 1,
        subscribe = 2,
        getTree = 4,
    };
    enum class Event : std::uint32_t {
        workspace = 0x80000000u,
        window = 0x80000003u,
    };
    static constexpr std::string_view magic = "i3-ipc";
    static constexpr std::size_t headerSize = 14;
    // A payload larger than this is taken for a broken stream: the connection is closed.
    static constexpr std::uint32_t maxPayload = 64u << 20;

    using ReplyHandler = std::function<void(const nlohmann::json&)>;
    using EventHandler = std::function<void(Event, const nlohmann::json&)>;

    struct Frame {
        std::uint32_t type = 0;
        std::string payload;

        friend bool operator==(const Frame&, const Frame&) = default;
    };
    // One message as sent on the socket.
    static std::string encode(std::uint32_t type, std::string_view payload);
    // Takes the first whole message off the front of `buffer`; none while it is incomplete. A buffer that does
    // not start with a message header sets `broken`.
    static std::optional<Frame> takeFrame(std::string& buffer, bool& broken);

    // None when the socket does not answer.
    static std::unique_ptr<SwayIpc> connect(const std::string& socketPath);
    ~SwayIpc();

    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // Sends a request; `reply` (may be empty) is called with its answer, or with null when the connection closed
    // first.
    void send(Message type, std::string_view payload, ReplyHandler reply = {});
    // Subscribes to sway's "window" and "workspace" events; `handler` is called for each.
    void subscribe(EventHandler handler);
    bool isOpen() const { return fd_ >= 0; }

private:
    explicit SwayIpc(int fd);
    void readAvailable();
    void close();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::string buffer_;
    std::deque<ReplyHandler> waiting_;
    EventHandler events_;
};

} // namespace ferlune
