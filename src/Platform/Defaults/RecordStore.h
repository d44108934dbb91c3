#pragma once

#include <optional>
#include <string>

namespace ferlune {

// Records a service keeps between runs under keys of the user defaults, such as the microphone mute still in
// effect: bytes under a key. The application wires it to its user defaults; one thread at a time.
class RecordStore {
public:
    virtual ~RecordStore() = default;

    // None when the key holds nothing.
    virtual std::optional<std::string> data(const std::string& key) const = 0;
    // Stored at once: a crash right after the call keeps the value.
    virtual void setData(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

} // namespace ferlune
