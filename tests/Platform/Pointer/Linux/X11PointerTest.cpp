// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>

#include "Platform/Pointer/Linux/X11Pointer.h"
#include "Platform/X11/XConnection.h"
#include "Support/RequireService.h"

#include <cstdlib>

namespace ferlune {
namespace {

TEST(X11Pointer, TheBoxIsRebuiltOnlyWhenTheAnchorMoves) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    auto x = XConnection::open();
    ASSERT_TRUE(x);
    ASSERT_TRUE(x->hasXFixes());
    X11Pointer pointer(*x);
    pointer.warp({300, 200});
    pointer.setAssociated(false);
    const auto first = pointer.barriers();
    ASSERT_EQ(first.size(), 4u);

    // Each absorbed movement warps back to the anchor: the box stays as it is.
    for (int i = 0; i < 3; ++i) {
        pointer.warp({300, 200});
    }
    EXPECT_EQ(pointer.barriers(), first);
    EXPECT_EQ(pointer.location(), (Point{300, 200}));

    pointer.warp({310, 200});
    EXPECT_EQ(pointer.barriers().size(), 4u);
    EXPECT_NE(pointer.barriers(), first);

    pointer.setAssociated(true);
    EXPECT_TRUE(pointer.barriers().empty());
}

} // namespace
} // namespace ferlune
