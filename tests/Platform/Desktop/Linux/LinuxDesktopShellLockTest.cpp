#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Desktop/Linux/LinuxDesktopShell.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Support/ChildProcess.h"
#include "Support/RequireService.h"
#include "Support/TempFolder.h"
#include "Support/TestCoreApplication.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ferlune {
namespace {

// True only while some process owns the screensaver name; a missing bus interface counts as not
// registered.
bool screenSaverOnBus() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus != nullptr && bus->isServiceRegistered("org.freedesktop.ScreenSaver");
}

// Polls `done`, letting Qt deliver pending events for up to 10 ms between tries, and gives up once
// five seconds have passed.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A lock asked for on the main thread: the interface goes on while the locker is asked, and the answer says
// whether the screen was seen locked. Process 1 is in no logind session, so only the screensaver can lock.
TEST(LinuxDesktopShellLock, SaysWhetherTheScreenLockedWithoutStallingTheMainQueue) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr, "Session bus");
    ensureTestCoreApplication();
    ASSERT_FALSE(screenSaverOnBus()) << "another screensaver owns the name";
    TempFolder folder;
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> standIn;
        bool locked;
    };
    const std::string marker = (folder.path() / "locked").string();
    const Case cases[] = {
        {"a screensaver that locks", std::vector<std::string>{FERLUNE_TEST_SCREENSAVER, marker}, true},
        {"one that never answers", std::vector<std::string>{FERLUNE_TEST_SCREENSAVER, marker, "--silent"}, false},
        {"no screensaver", std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::optional<ChildProcess> screenSaver;
        if (c.standIn) {
            screenSaver.emplace(*c.standIn);
            ASSERT_TRUE(waitFor(screenSaverOnBus)) << c.name;
        }
        MainQueue main;
        SimKeyboard keyboard;
        LinuxDesktopShell shell(keyboard, "", 1, 0.4);
        std::vector<std::string> order;
        shell.lockScreen([&main, &order](bool locked) {
            main.async([&order, locked] { order.push_back(locked ? "locked" : "not locked"); });
        });
        main.async([&order] { order.push_back("main queue"); });
        // Both the lock's answer and the "main queue" entry must arrive within waitFor's five
        // seconds.
        ASSERT_TRUE(waitFor([&] { return order.size() == 2; })) << c.name;
        const std::string answer = c.locked ? "locked" : "not locked";
        if (c.standIn && !c.locked) {
            // The main queue went on while the service kept the lock waiting.
            EXPECT_EQ(order, (std::vector<std::string>{"main queue", answer})) << c.name;
        } else {
            // When the answer is quick, its place relative to "main queue" is not fixed, so only
            // that it came exactly once is checked.
            EXPECT_EQ(std::count(order.begin(), order.end(), answer), 1) << c.name;
        }
        if (c.locked) {
            std::ifstream file(marker);
            std::stringstream text;
            text << file.rdbuf();
            EXPECT_EQ(text.str(), "locked\n");
        }
        screenSaver.reset();
        ASSERT_TRUE(waitFor([] { return !screenSaverOnBus(); })) << c.name;
    }
}

} // namespace
} // namespace ferlune
