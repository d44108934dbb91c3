#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace ferlune {

// How one key press is posted as a user would type it, whatever posts it (XTest, a uinput keyboard): the modifiers
// the flags ask for go down before the key's press and up after its release; modifiers held that the flags do not
// want are let go before the press and held again after the release. A key that is itself a modifier stands for
// its own flag, so a bare modifier is one press and one release. The keyboard ends as it was before the press.
// Keys are evdev codes. Plain logic: the caller says what is held and does the posting.
class TypedKeyPress {
public:
    // Whether the user holds the key now.
    using Held = std::function<bool(int code)>;
    // Posts one key event.
    using Post = std::function<void(int code, bool press)>;

    // One half of a press of `code` with exactly `flags` (ModifierFlags) held.
    void post(int code, std::uint64_t flags, bool down, const Held& held, const Post& post);

private:
    // What a press changed around its key, undone at its release.
    struct Around {
        std::vector<int> pressed;
        std::vector<int> released;
    };

    static Around adjust(int code, std::uint64_t flags, const Held& held, const Post& post);
    static void undo(const Around& around, const Post& post);

    // Keys pressed and not yet released, with what their press changed.
    std::map<int, Around> down_;
};

} // namespace ferlune
