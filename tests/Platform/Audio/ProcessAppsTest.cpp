#include "Platform/Audio/ProcessApps.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(ProcessAppsTest, AProcessBelongsToTheWindowedApplicationAtMostFourParentsUp) {
    // 10 ← 11 ← 12 ← 13 ← 14 ← 15: each process's parent is the one before it.
    ProcessApps apps([](std::int64_t pid) -> std::optional<std::int64_t> {
        return pid > 10 && pid <= 15 ? std::optional(pid - 1) : std::nullopt;
    });
    apps.refresh({{10, "org.example.Meeting", "Meeting", std::nullopt}, {20, std::nullopt, "Unknown", std::nullopt}});
    const struct {
        std::int64_t pid;
        std::optional<std::string> app;
    } cases[] = {{10, "org.example.Meeting"}, {12, "org.example.Meeting"}, {14, "org.example.Meeting"},
                 {15, std::nullopt},          {20, std::nullopt},          {99, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(apps.bundleIDOf(c.pid), c.app) << c.pid;
    }
    apps.refresh({});
    EXPECT_EQ(apps.bundleIDOf(10), std::nullopt) << "an application that quit is forgotten";
}

} // namespace
} // namespace ferlune
