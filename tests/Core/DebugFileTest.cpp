#include "Core/DebugFile.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(DebugFileTest, ReplacesTheFileWholeAndNeverWritesThroughALink) {
    TempFolder folder;
    const auto file = folder / "ferlune-debug.txt";
    ASSERT_TRUE(DebugFile::write("first", file));
    ASSERT_TRUE(DebugFile::write("second", file));
    EXPECT_EQ(TempFolder::read(file), "second\n");

    // Someone plants a link under the fixed name, pointing at a file of the user's.
    const auto victim = folder / "victim.txt";
    TempFolder::write(victim, "precious");
    std::filesystem::remove(file);
    std::filesystem::create_symlink(victim, file);
    ASSERT_TRUE(DebugFile::write("third", file));
    EXPECT_EQ(TempFolder::read(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(TempFolder::read(file), "third\n");

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2) << "no temporary file is left";
}

} // namespace
} // namespace ferlune
