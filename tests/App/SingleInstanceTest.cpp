#include "App/SingleInstance.h"

#include "Platform/Concurrency/ManualScheduler.h"
#include "Support/TempFolder.h"
#include "Support/TestCoreApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
    ManualScheduler scheduler;
    ASSERT_TRUE(first.listen(scheduler, [&] { ++requests; }));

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

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A later copy, in a thread of its own, while this thread serves the first copy's socket.
SingleInstance::Outcome launchAnotherCopy(const std::filesystem::path& folder) {
    std::atomic<bool> done = false;
    SingleInstance::Outcome outcome = SingleInstance::Outcome::first;
    std::thread second([&] {
        SingleInstance copy(folder);
        outcome = copy.claim([](double) {});
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    second.join();
    QCoreApplication::processEvents();
    return outcome;
}

TEST_F(SingleInstanceTest, ACrowdOfSilentConnectionsIsCappedTimedOutAndDoesNotLockOutALaterCopy) {
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(countPauses), SingleInstance::Outcome::first);
    ManualScheduler scheduler;
    int requests = 0;
    ASSERT_TRUE(first.listen(scheduler, [&] { ++requests; }));

    // A process of the same user opens 1,100 connections and says nothing on any of them.
    constexpr int crowd = 1100;
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    const std::string path = first.socketPath().string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 4096));
        ::setrlimit(RLIMIT_NOFILE, &limit);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int made = 0;
        for (; made < crowd; ++made) {
            // A full backlog makes connect wait until the first copy accepts.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                break;
            }
        }
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &made, sizeof made);
        char byte = 0;
        [[maybe_unused]] const ssize_t released = ::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // The child connects only once this thread serves the socket, below.
    const std::size_t descriptorsBefore = openDescriptors();
    ::fcntl(ready[0], F_SETFL, O_NONBLOCK);
    int made = -1;
    while (::read(ready[0], &made, sizeof made) != static_cast<ssize_t>(sizeof made)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(made, crowd);
    EXPECT_EQ(first.connectionCount(), SingleInstance::maxConnections);
    EXPECT_LE(openDescriptors(), descriptorsBefore + SingleInstance::maxConnections) << "far below 1,024";

    // The crowd does not keep a later copy from being answered.
    EXPECT_EQ(launchAnotherCopy(folder), SingleInstance::Outcome::handedOver);
    EXPECT_EQ(requests, 1);

    // Silent connections go after a short time.
    scheduler.advance(SingleInstance::idleSeconds);
    QCoreApplication::processEvents();
    EXPECT_EQ(first.connectionCount(), 0u);
    EXPECT_LE(openDescriptors(), descriptorsBefore);

    [[maybe_unused]] const ssize_t told = ::write(release[1], "x", 1);
    ::close(release[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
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
