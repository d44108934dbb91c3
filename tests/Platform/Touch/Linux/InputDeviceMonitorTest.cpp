#include "Platform/Touch/Linux/InotifyInputMonitor.h"
#include "Platform/Touch/Linux/UdevInputMonitor.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace ferlune {
namespace {

// Counts announcements, which arrive on the monitor's thread, and waits for the next one.
class Announcements {
public:
    InputDeviceMonitor::Handler handler() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++count_;
            arrived_.notify_all();
        };
    }
    // Whether another announcement came within a few seconds.
    bool next() {
        std::unique_lock lock(mutex_);
        const int seen = seen_;
        const bool came = arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return count_ > seen; });
        seen_ = count_;
        return came;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int count_ = 0;
    int seen_ = 0;
};

// There is no input device here to plug in; what can be checked is that udev's monitor opens, which the program
// relies on to hear of trackpads without looking every few seconds.
TEST(UdevInputMonitorTest, OpensUdevsMonitorAndClosesIt) {
    UdevInputMonitor monitor;
    EXPECT_EQ(monitor.descriptor(), -1);
    Announcements announcements;
    ASSERT_TRUE(monitor.start(announcements.handler()));
    EXPECT_GE(monitor.descriptor(), 0);
    monitor.stop();
    EXPECT_EQ(monitor.descriptor(), -1);
    EXPECT_TRUE(monitor.start(announcements.handler())) << "it opens again after a stop";
}

TEST(InotifyInputMonitorTest, AnnouncesEventNodesComingGoingAndChangingMode) {
    TempFolder root;
    const std::filesystem::path input = root / "input";
    InotifyInputMonitor monitor(input);
    Announcements announcements;
    ASSERT_TRUE(monitor.start(announcements.handler())) << "a missing folder is waited for in its parent";

    std::filesystem::create_directory(input);
    EXPECT_TRUE(announcements.next()) << "the folder appeared";

    const std::filesystem::path node = input / "event7";
    TempFolder::write(node, "");
    EXPECT_TRUE(announcements.next()) << "a node appeared";
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
    EXPECT_TRUE(announcements.next()) << "its mode changed";
    std::filesystem::remove(node);
    EXPECT_TRUE(announcements.next()) << "it went";

    std::filesystem::remove(input);
    EXPECT_TRUE(announcements.next()) << "the folder went";
    std::filesystem::create_directory(input);
    EXPECT_TRUE(announcements.next()) << "and is watched again when it is back";
    TempFolder::write(input / "event8", "");
    EXPECT_TRUE(announcements.next());
}

TEST(InotifyInputMonitorTest, FailsWhenNeitherTheFolderNorItsParentExist) {
    TempFolder root;
    InotifyInputMonitor monitor(root / "no" / "input");
    Announcements announcements;
    EXPECT_FALSE(monitor.start(announcements.handler()));
}

} // namespace
} // namespace ferlune
