#include "App/RunMarker.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ferlune {
namespace {

TEST(RunMarker, TellsARunThatDidNotQuitCleanly) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "ferlune-run-marker";
    std::filesystem::remove_all(folder);
    const std::filesystem::path file = folder / "state" / "running";

    RunMarker first(file);
    EXPECT_TRUE(first.previousRunEndedCleanly()) << "no earlier run";
    EXPECT_TRUE(std::filesystem::exists(file));

    // The first run is killed: its marker stays.
    RunMarker second(file);
    EXPECT_FALSE(second.previousRunEndedCleanly());
    second.markCleanQuit();
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_TRUE(RunMarker(file).previousRunEndedCleanly());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace ferlune
