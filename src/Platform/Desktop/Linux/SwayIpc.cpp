#include "SwayIpc.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ferlune {

std::string SwayIpc::encode(std::uint32_t type, std::string_view payload) {
    std::string out(magic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    out.append(reinterpret_cast<const char*>(&length), sizeof(length));
    out.append(reinterpret_cast<const char*>(&type), sizeof(type));
    out.append(payload);
    return out;
}

std::optional<SwayIpc::Frame> SwayIpc::takeFrame(std::string& buffer, bool& broken) {
    const std::size_t known = std::min(buffer.size(), magic.size());
    if (buffer.compare(0, known, magic.substr(0, known)) != 0) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() < headerSize) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::memcpy(&length, buffer.data() + magic.size(), sizeof(length));
    std::memcpy(&type, buffer.data() + magic.size() + sizeof(length), sizeof(type));
    if (length > maxPayload) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() < headerSize + length) {
        return std::nullopt;
    }
    Frame frame{type, buffer.substr(headerSize, length)};
    buffer.erase(0, headerSize + length);
    return frame;
}

std::unique_ptr<SwayIpc> SwayIpc::connect(const std::string& socketPath) {
    sockaddr_un address{};
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) {
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SwayIpc>(new SwayIpc(fd));
}

SwayIpc::SwayIpc(int fd) : fd_(fd), notifier_(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
}

SwayIpc::~SwayIpc() {
    events_ = {};
    waiting_.clear();
    close();
}

void SwayIpc::send(Message type, std::string_view payload, ReplyHandler reply) {
    if (fd_ < 0) {
        if (reply) {
            reply(nullptr);
        }
        return;
    }
    // Requests are a few bytes: the local socket's buffer takes them whole.
    const std::string message = encode(static_cast<std::uint32_t>(type), payload);
    std::size_t written = 0;
    while (written < message.size()) {
        const ssize_t n = ::send(fd_, message.data() + written, message.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (reply) {
                reply(nullptr);
            }
            close();
            return;
        }
        written += static_cast<std::size_t>(n);
    }
    waiting_.push_back(std::move(reply));
}

void SwayIpc::subscribe(EventHandler handler) {
    events_ = std::move(handler);
    send(Message::subscribe, R"(["window","workspace"])");
}

void SwayIpc::readAvailable() {
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (n <= 0) {
        close();
        return;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    bool broken = false;
    while (auto frame = takeFrame(buffer_, broken)) {
        nlohmann::json body = nlohmann::json::parse(frame->payload, nullptr, false);
        if (frame->type & 0x80000000u) {
            if (events_ && !body.is_discarded()) {
                events_(static_cast<Event>(frame->type), body);
            }
            continue;
        }
        if (waiting_.empty()) {
            continue;
        }
        ReplyHandler reply = std::move(waiting_.front());
        waiting_.pop_front();
        if (reply) {
            reply(body.is_discarded() ? nlohmann::json() : body);
        }
        if (fd_ < 0) {
            return;
        }
    }
    if (broken) {
        close();
    }
}

void SwayIpc::close() {
    if (fd_ < 0) {
        return;
    }
    notifier_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& reply : waiting) {
        if (reply) {
            reply(nullptr);
        }
    }
}

} // namespace ferlune
