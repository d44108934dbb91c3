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

TEST(KeyPoster, OnlyLevelKeysTakeAFineStep) {
    struct Row {
        MediaKey key;
        bool fine;
        bool expectedFine;
    };
    const Row rows[] = {
        {MediaKey::soundUp, true, true},        {MediaKey::soundUp, false, false},
        {MediaKey::brightnessDown, true, true}, {MediaKey::illuminationUp, true, true},
        {MediaKey::mute, true, false},          {MediaKey::play, true, false},
        {MediaKey::next, true, false},          {MediaKey::previous, true, false},
    };
    for (const Row& row : rows) {
        SimKeyboard keyboard;
        SimMediaKeys media;
        KeyPoster(keyboard, media).postMediaKey(row.key, row.fine);
        ASSERT_EQ(media.presses.size(), 1u);
        EXPECT_EQ(media.presses[0], (SimMediaKeys::Press{row.key, row.expectedFine}))
            << "key " << static_cast<int>(row.key);
    }
}

} // namespace
} // namespace ferlune
