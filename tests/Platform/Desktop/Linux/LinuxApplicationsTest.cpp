#include "Platform/Desktop/Linux/LinuxApplications.h"

#include "Support/RequireService.h"
#include "Support/TempFolder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

namespace ferlune {
namespace {

class LinuxApplicationsTest : public ::testing::Test {
protected:
    LinuxApplicationsTest() {
        entry(first / "alpha.desktop", "Type=Application\nName=Alpha\nIcon=alpha-icon\nExec=alpha\n");
        entry(first / "quiet.desktop", "Type=Application\nName=Quiet\nNoDisplay=true\n");
        entry(first / "gone.desktop", "Type=Application\nName=Gone\nHidden=true\n");
        entry(first / "site.desktop", "Type=Link\nName=Site\nURL=https://example.org\n");
        entry(first / "org.example.Plain.desktop", "Type=Application\nExec=plain\n");
        entry(second / "alpha.desktop", "Type=Application\nName=Other Alpha\n");
        entry(second / "files.desktop", "Type=Application\nName=Files\nExec=files\n");
    }
    static void entry(const std::filesystem::path& path, const std::string& body) {
        TempFolder::write(path, "[Desktop Entry]\n" + body);
    }
    LinuxApplications applications(std::vector<std::filesystem::path> mimeapps = {}) {
        if (mimeapps.empty()) {
            mimeapps.push_back(folder / "none.list");
        }
        return LinuxApplications({first, second}, mimeapps);
    }

    TempFolder folder;
    std::filesystem::path first = folder / "home" / "applications";
    std::filesystem::path second = folder / "system" / "applications";
};

TEST_F(LinuxApplicationsTest, InstalledAreShownApplicationsOncePerId) {
    std::vector<std::string> seen;
    for (const InstalledApp& app : applications().installed()) {
        seen.push_back(app.id + "=" + app.name);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"alpha=Alpha", "files=Files", "org.example.Plain=org.example.Plain"}));
    const auto alpha = applications().find("alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->icon, "alpha-icon");
    EXPECT_EQ(alpha->path, (first / "alpha.desktop").string());
}

TEST_F(LinuxApplicationsTest, FileManagerIsTheFirstInstalledFolderHandler) {
    const auto user = folder / "user-mimeapps.list";
    const auto system = folder / "system-mimeapps.list";
    TempFolder::write(user, "[Added Associations]\ninode/directory=alpha.desktop;\n"
                            "[Default Applications]\ninode/directory=missing.desktop;\n");
    TempFolder::write(system, "[Default Applications]\ntext/plain=alpha.desktop\ninode/directory=quiet.desktop;files.desktop;\n");
    EXPECT_EQ(applications({user, system}).fileManager(), "files");
    EXPECT_EQ(applications({user}).fileManager(), std::nullopt);
}

// A window of this process, managed by the window manager, counts as a running application matched to its
// desktop entry by its class.
TEST_F(LinuxApplicationsTest, RunningAreTheOwnersOfManagedWindows) {
    Display* display = XOpenDisplay(nullptr);
    FERLUNE_REQUIRE_SERVICE(display != nullptr, "X server");
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 80, 60, 0, 0, 0);
    XClassHint hint{const_cast<char*>("alpha"), const_cast<char*>("Alpha")};
    XSetClassHint(display, window, &hint);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window);
    XSync(display, False);

    LinuxApplications apps = applications();
    std::optional<RunningApp> mine;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!mine && std::chrono::steady_clock::now() < deadline) {
        for (const RunningApp& app : apps.running()) {
            if (app.pid == ::getpid()) {
                mine = app;
            }
        }
    }
    ASSERT_TRUE(mine) << "the window manager lists the window";
    EXPECT_EQ(mine->bundleIdentifier, "alpha");
    EXPECT_EQ(mine->localizedName, "Alpha");
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

} // namespace
} // namespace ferlune
