#include "Platform/Keys/KeyPoster.h"
#include "Platform/Audio/Sim/SimMediaKeys.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/Sim/SimKeyboard.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Posted = SimKeyboard::Posted;

TEST(KeyPoster, PostsDownThenUpWithExactlyTheGivenFlags) {
    SimKeyboard keyboard;
    SimMediaKeys media;
    KeyPoster poster(keyboard, media);
    constexpr std::uint64_t controlShift = ModifierFlags::control | ModifierFlags::shift;
    poster.postKey(48, controlShift);
    poster.postKey(49, 0);
    EXPECT_EQ(keyboard.posted,
              (std::vector<Posted>{{48, 0x60000, true}, {48, 0x60000, false}, {49, 0, true}, {49, 0, false}}));
}

TEST(KeyPoster, FailedDownStillPostsTheUpAndFailedUpIsNotRetried) {
    SimKeyboard keyboard;
    SimMediaKeys media;
    KeyPoster poster(keyboard, media);
    keyboard.failDown = true;
    poster.postKey(36, 0);
    EXPECT_EQ(keyboard.posted, (std::vector<Posted>{{36, 0, false}}));

    keyboard.posted.clear();
    keyboard.failDown = false;
    keyboard.failUp = true;
    poster.postKey(36, 0);
    EXPECT_EQ(keyboard.posted, (std::vector<Posted>{{36, 0, true}}));
}

TEST(KeyPoster, MediaKeysArePressedWhole) {
    SimKeyboard keyboard;
    SimMediaKeys media;
    KeyPoster poster(keyboard, media);
    for (MediaKey key : {MediaKey::mute, MediaKey::play, MediaKey::next, MediaKey::previous}) {
        poster.postMediaKey(key);
    }
    EXPECT_EQ(media.presses, (std::vector{MediaKey::mute, MediaKey::play, MediaKey::next, MediaKey::previous}));
    EXPECT_TRUE(keyboard.posted.empty());
}

} // namespace
} // namespace ferlune
