/*
 * Tests the permission monitor. It asks a supplied function whether input access is granted, or
 * which access gaps exist, and reports changes of the granted value through onChange on the main
 * scheduler. It either polls every pollInterval or, when given an input monitor, looks once a
 * period after each burst of announced node changes. The rule tests call the static evaluate
 * directly with session capabilities, a list of input nodes and a readability check, then compare
 * the named gaps and whether they withhold access. One of them runs the real readability check in
 * a child process that is not root.
 */
#include "Core/PermissionMonitor.h"

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Touch/Sim/SimInputMonitor.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace ferlune {
namespace {

class PermissionMonitorTest : public ::testing::Test {
protected:
    ManualScheduler main;
    // Changes of the input nodes, for the monitors that are given them.
    SimInputMonitor changes;
    bool granted = false;
    std::vector<bool> reports;
    // Built in the fixture; tests that need other arguments replace it before calling start.
    std::unique_ptr<PermissionMonitor> monitor = std::make_unique<PermissionMonitor>([this] { return granted; }, main);

    void start() {
        // The callback is set before start because start reports the current value at once.
        monitor->onChange = [this](bool value) { reports.push_back(value); };
        monitor->start();
    }
};

TEST_F(PermissionMonitorTest, StartReportsTheCurrentValueOnceThenOnlyChanges) {
    start();
    // The first report is the current value, even though nothing has changed yet.
    EXPECT_EQ(reports, std::vector<bool>{false});
    main.advance(5);
    EXPECT_EQ(reports, std::vector<bool>{false}) << "no change, no report";

    granted = true; // the user joined the input group and logged in again
    // One poll interval later the change is seen and reported.
    main.advance(PermissionMonitor::pollInterval);
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    EXPECT_TRUE(monitor->trusted.value());

    granted = false;
    main.advance(PermissionMonitor::pollInterval);
    EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));
}

TEST_F(PermissionMonitorTest, PublishesWhatIsMissingAlsoWhenTheAccessStaysTheSame) {
    // found is captured by reference, so changing it below changes what the next poll returns.
    AccessGaps found{.noSession = true, .noTrackpad = true};
    monitor = std::make_unique<PermissionMonitor>([&] { return found; }, main);
    start();
    EXPECT_EQ(monitor->gaps.value(), found);
    EXPECT_FALSE(monitor->trusted.value());

    found.noTrackpad = false; // a trackpad came; without a session the access stays withheld
    main.advance(PermissionMonitor::pollInterval);
    EXPECT_EQ(monitor->gaps.value(), found);
    EXPECT_EQ(reports, std::vector<bool>{false}) << "the access did not change";

    // Only a missing trackpad remains, which does not withhold access. The access flips to granted
    // and one report follows.
    found = {.noTrackpad = true};
    main.advance(PermissionMonitor::pollInterval);
    EXPECT_EQ(monitor->gaps.value(), found);
    EXPECT_EQ(reports, (std::vector<bool>{false, true})) << "no trackpad withholds nothing";
}

TEST_F(PermissionMonitorTest, ASecondStartReplacesThePollAndReportsAgain) {
    start();
    // A second start reports the current value again but keeps just one poll scheduled.
    monitor->start();
    EXPECT_EQ(reports, (std::vector<bool>{false, false}));
    EXPECT_EQ(main.pendingCount(), 1u);
    // Destroying the monitor cancels its pending poll.
    monitor.reset();
    EXPECT_EQ(main.pendingCount(), 0u) << "a monitor that is gone polls no more";
}

TEST_F(PermissionMonitorTest, WithAnnouncedChangesItLooksOnlyAPeriodAfterEachBurst) {
    int asked = 0;
    monitor = std::make_unique<PermissionMonitor>(
        [&] {
            ++asked;
            return granted;
        },
        main, &changes);
    start();
    // created counts the asks made up to start, so later counts are compared with it.
    const int created = asked;
    main.advance(60);
    EXPECT_EQ(asked, created) << "nothing changed, nothing asked";
    // While changes are announced, no timer runs until an announcement comes.
    EXPECT_EQ(main.timersFired(), 0u);

    // udev makes the node, then gives it to the input group.
    granted = true;
    // Two announcements 0.3 s apart form one burst. The look is timed from the first one, one
    // pollInterval later, and asks exactly once.
    const double first = main.now();
    changes.announce();
    main.advance(0.3);
    changes.announce();
    main.advanceTo(first + PermissionMonitor::pollInterval - 0.01);
    EXPECT_EQ(reports, std::vector<bool>{false});
    main.advanceTo(first + PermissionMonitor::pollInterval);
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    EXPECT_EQ(asked, created + 1) << "one look for the burst";

    granted = false;
    changes.announce();
    // A single announcement is also looked at one period later.
    main.advance(PermissionMonitor::pollInterval);
    EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));

    monitor.reset();
    EXPECT_FALSE(changes.isStarted()) << "a monitor that is gone hears no more";
}

TEST_F(PermissionMonitorTest, PollsWhenChangesCannotBeHeard) {
    // When the change source cannot be opened, the monitor falls back to polling.
    changes.failsToOpen = true;
    monitor = std::make_unique<PermissionMonitor>([this] { return granted; }, main, &changes);
    start();
    granted = true;
    main.advance(PermissionMonitor::pollInterval);
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
}

TEST(PermissionRuleTest, NeedsASessionAndEveryTrackpadReadableAndNamesWhatIsMissing) {
    PlatformCapabilities full;
    full.backends = SessionBackends::fullX11();
    full.xtest = full.xinput2 = true;
    // Makes a readability check that refuses only the one node it is given.
    const auto readableExcept = [](std::string blocked) {
        return [blocked](const std::string& node) { return node != blocked; };
    };
    struct Case {
        const char* what;
        PlatformCapabilities capabilities;
        std::vector<std::string> nodes;
        std::string unreadable;
        AccessGaps expected;
    };
    PlatformCapabilities noXTest = full;
    noXTest.xtest = false;
    PlatformCapabilities noXInput = full;
    noXInput.xinput2 = false;
    // Wayland: XWayland's extensions are not judged, and what the compositor lacks withholds nothing.
    const auto wayland = [](SessionBackends backends) {
        backends.session = SessionKind::wayland;
        PlatformCapabilities capabilities;
        capabilities.backends = backends;
        return capabilities;
    };
    const PlatformCapabilities plasma = wayland({.pointerHold = PointerHold::evdevGrab,
                                                 .keys = PostedKeys::uinput,
                                                 .front = FrontApp::kwinScript,
                                                 .windows = WindowMoves::kwinScript});
    const PlatformCapabilities swayWithoutUinput = wayland({.front = FrontApp::swayIpc});
    const PlatformCapabilities gnome = wayland({.keys = PostedKeys::mutterRemoteDesktop});
    const PlatformCapabilities console{};
    // Each case names the gaps it expects. As the check after each case requires, only noSession,
    // noXTest, noXInput2 and trackpadUnreadable withhold access, so noTrackpad and the Wayland
    // gaps are reported without blocking.
    const Case cases[] = {
        {"all there", full, {"/dev/input/event5", "/dev/input/event9"}, "", {}},
        {"no trackpad at all", full, {}, "", {.noTrackpad = true}},
        {"an external trackpad not readable",
         full,
         {"/dev/input/event5", "/dev/input/event9"},
         "/dev/input/event9",
         {.trackpadUnreadable = true}},
        {"no XTest", noXTest, {}, "", {.noXTest = true, .noTrackpad = true}},
        {"no XInput 2", noXInput, {"/dev/input/event5"}, "", {.noXInput2 = true}},
        {"no session", console, {"/dev/input/event5"}, "", {.noSession = true}},
        {"Plasma on Wayland with uinput", plasma, {"/dev/input/event5"}, "", {.wayland = true}},
        {"sway on Wayland without uinput",
         swayWithoutUinput,
         {"/dev/input/event5"},
         "",
         {.wayland = true, .noPointerHold = true, .noPostedKeys = true, .noWindowMoves = true}},
        {"GNOME on Wayland, nothing readable",
         gnome,
         {"/dev/input/event5"},
         "/dev/input/event5",
         {.trackpadUnreadable = true,
          .wayland = true,
          .noPointerHold = true,
          .noFrontApp = true,
          .noWindowMoves = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE labels any failure with the case's name.
        const AccessGaps gaps = PermissionMonitor::evaluate(c.capabilities, c.nodes, readableExcept(c.unreadable));
        EXPECT_EQ(gaps, c.expected);
        EXPECT_EQ(gaps.withholdsAccess(),
                  c.expected.noSession || c.expected.noXTest || c.expected.noXInput2 || c.expected.trackpadUnreadable);
    }
}

// Root reads every file, so the node's mode is judged by a child that has given root up.
TEST(PermissionRuleTest, ANodeThatTheUserCannotReadIsNotTrusted) {
    TempFolder folder;
    // The folder and event5 are readable by everyone and event9 by no one, so an ordinary user can
    // read only event5.
    const std::string open = (folder / "event5").string();
    const std::string closed = (folder / "event9").string();
    TempFolder::write(open, "");
    TempFolder::write(closed, "");
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(open.c_str(), 0644);
    ::chmod(closed.c_str(), 0000);

    PlatformCapabilities full;
    full.backends = SessionBackends::fullX11();
    full.xtest = full.xinput2 = true;
    // Forks so that the change of ids affects only the child, and the parent keeps its own for the
    // rest of the suite.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only root has to give up its ids. A failed drop exits with 99, so the test cannot pass
        // by reading the files as root.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(99);
        }
        // Access must hold with only the readable node and be withheld once the closed one is
        // added. The child exits 0 only when both hold.
        const bool openOnly =
            !PermissionMonitor::evaluate(full, {open}, PermissionMonitor::isReadable).withholdsAccess();
        const bool both =
            !PermissionMonitor::evaluate(full, {open, closed}, PermissionMonitor::isReadable).withholdsAccess();
        ::_exit(openOnly && !both ? 0 : 1);
    }
    // The child's exit status carries the verdict: 0 is a pass, 1 a wrong verdict, 99 a failed
    // drop of root.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace ferlune
