#include "App/SingleInstance.h"

#include "Support/TempFolder.h"
#include "Support/TestCoreApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ferlune {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() { ensureTestCoreApplication(); }

    TempFolder root;
    std::filesystem::path folder = root / "org.ferlune.Ferlune";
    int pauses = 0;
    std::function<void(double)> countPauses = [this](double seconds) {
        EXPECT_DOUBLE_EQ(seconds, SingleInstance::pauseSeconds);
        ++pauses;
    };
};

TEST_F(SingleInstanceTest, TheFirstCopyRunsInAPrivateFolderWithoutWaiting) {
    SingleInstance first(folder);
    EXPECT_EQ(first.claim(countPauses), SingleInstance::Outcome::first);
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(first.holdsLock());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SingleInstanceTest, ASecondCopyHandsOverAtOnceAndTheFirstOpensItsSettings) {
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(countPauses), SingleInstance::Outcome::first);
    int requests = 0;
    ASSERT_TRUE(first.listen([&] { ++requests; }));

    std::atomic<bool> done = false;
    SingleInstance::Outcome outcome = SingleInstance::Outcome::first;
    std::thread second([&] {
        SingleInstance copy(folder);
        outcome = copy.claim(countPauses);
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    second.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome, SingleInstance::Outcome::handedOver);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(requests, 1);
}

TEST_F(SingleInstanceTest, ASilentCopyIsWaitedForThenGivenWay) {
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(countPauses), SingleInstance::Outcome::first);
    // It holds the lock but does not listen: a copy that hangs.
    SingleInstance second(folder, 0.01);
    EXPECT_EQ(second.claim(countPauses), SingleInstance::Outcome::gaveWay);
    EXPECT_EQ(pauses, SingleInstance::maxPauses);
}

TEST_F(SingleInstanceTest, ACopyThatQuitsDuringTheWaitLeavesTheNewOneRunning) {
    auto first = std::make_unique<SingleInstance>(folder);
    ASSERT_EQ(first->claim(countPauses), SingleInstance::Outcome::first);
    SingleInstance second(folder, 0.01);
    const auto outcome = second.claim([&](double) {
        if (++pauses == 3) {
            first.reset();
        }
    });
    EXPECT_EQ(outcome, SingleInstance::Outcome::first);
    EXPECT_EQ(pauses, 3);
    EXPECT_TRUE(second.holdsLock());
}

TEST_F(SingleInstanceTest, ALockLeftByAKilledCopyIsTakenOver) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance copy(folder);
        const bool first = copy.claim([](double) {}) == SingleInstance::Outcome::first;
        const char byte = first ? '1' : '0';
        [[maybe_unused]] auto written = ::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');
    ::close(ready[0]);
    ::close(ready[1]);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    SingleInstance next(folder, 0.01);
    EXPECT_EQ(next.claim(countPauses), SingleInstance::Outcome::first);
    EXPECT_EQ(pauses, 0);
}

TEST_F(SingleInstanceTest, AFolderThatIsALinkIsMovedAsideNotFollowed) {
    std::filesystem::create_directories(root / "elsewhere");
    std::filesystem::create_directory_symlink(root / "elsewhere", folder);
    SingleInstance copy(folder);
    EXPECT_EQ(copy.claim(countPauses), SingleInstance::Outcome::first);
    EXPECT_TRUE(copy.holdsLock()) << copy.problem();
    EXPECT_FALSE(std::filesystem::is_symlink(folder));
    EXPECT_FALSE(std::filesystem::exists(root / "elsewhere" / "lock"));
}

} // namespace
} // namespace ferlune
