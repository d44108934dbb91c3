#include "Platform/Lights/Linux/LinuxDisplayBrightness.h"
#include "GestureCore/FileDescriptor.h"
#include "Platform/Lights/Sim/SimSessionBrightness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <tuple>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

// A fake /sys/class/backlight.
class BacklightTree {
public:
    BacklightTree() {
        std::string pattern = (fs::temp_directory_path() / "ferlune-backlight.XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        // Readable by the unprivileged user the permission test switches to.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    ~BacklightTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

    void add(const std::string& name, int level, int max, const std::string& type = "raw") const {
        const auto dir = root_ / name;
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        std::ofstream(dir / "brightness") << level << "\n";
        std::ofstream(dir / "max_brightness") << max << "\n";
        std::ofstream(dir / "type") << type << "\n";
        for (const char* file : {"brightness", "max_brightness", "type"}) {
            fs::permissions(dir / file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                            fs::perms::others_read);
        }
    }
    int level(const std::string& name) const {
        int value = -1;
        std::ifstream(root_ / name / "brightness") >> value;
        return value;
    }

private:
    fs::path root_;
};

TEST(LinuxDisplayBrightnessTest, PrefersFirmwareThenPlatformThenRawThenName) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> devices; // name, type
        std::string expected;
    };
    const Case cases[] = {
        {{{"intel_backlight", "raw"}, {"acpi_video0", "firmware"}}, "acpi_video0"},
        {{{"intel_backlight", "raw"}, {"thinkpad_screen", "platform"}}, "thinkpad_screen"},
        {{{"b_backlight", "raw"}, {"a_backlight", "raw"}}, "a_backlight"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        BacklightTree tree;
        for (const auto& [name, type] : c.devices) {
            tree.add(name, 10, 100, type);
        }
        EXPECT_EQ(LinuxDisplayBrightness(nullptr, tree.root()).name(), c.expected);
    }
}

TEST(LinuxDisplayBrightnessTest, DeviceWithoutLevelsIsSkipped) {
    BacklightTree tree;
    tree.add("acpi_video0", 0, 0, "firmware");
    tree.add("intel_backlight", 5, 10);
    EXPECT_EQ(LinuxDisplayBrightness(nullptr, tree.root()).name(), "intel_backlight");
}

TEST(LinuxDisplayBrightnessTest, StepsAWritableBacklightDirectly) {
    BacklightTree tree;
    tree.add("intel_backlight", 48000, 96000);
    auto session = std::make_shared<SimSessionBrightness>();
    LinuxDisplayBrightness backlight(session, tree.root());
    EXPECT_EQ(backlight.step(true, false), 0.5625);
    EXPECT_EQ(tree.level("intel_backlight"), 54000);
    EXPECT_TRUE(session->writes.empty());
}

TEST(LinuxDisplayBrightnessTest, NoBacklightOrUnreadableLevelGivesNothing) {
    BacklightTree tree;
    EXPECT_EQ(LinuxDisplayBrightness(nullptr, tree.root()).step(true, false), std::nullopt);
    EXPECT_EQ(LinuxDisplayBrightness(nullptr, tree.root() / "missing").read(), std::nullopt);

    tree.add("intel_backlight", 5, 10);
    LinuxDisplayBrightness backlight(nullptr, tree.root());
    std::ofstream(tree.root() / "intel_backlight" / "brightness") << "garbage\n";
    EXPECT_EQ(backlight.step(true, false), std::nullopt);
}

TEST(LinuxDisplayBrightnessTest, FifoInPlaceOfAnAttributeNeverWaits) {
    BacklightTree tree;
    tree.add("intel_backlight", 5, 10, "firmware");
    const auto dir = tree.root() / "intel_backlight";
    for (const char* file : {"type", "brightness"}) {
        fs::remove(dir / file);
        ASSERT_EQ(::mkfifo((dir / file).c_str(), 0600), 0);
    }
    auto work = std::async(std::launch::async, [&] {
        LinuxDisplayBrightness backlight(nullptr, tree.root());
        return std::make_tuple(backlight.name(), backlight.read(), backlight.write(6));
    });
    bool waited = false;
    std::vector<FileDescriptor> readers;
    while (work.wait_for(waited ? std::chrono::milliseconds(10) : std::chrono::milliseconds(5000)) !=
           std::future_status::ready) {
        // Stuck on a FIFO: give it the other end so that the test can end, and fail. A reader gets an empty file;
        // a writer gets a reader that stays, so that its write goes into the pipe.
        waited = true;
        { const FileDescriptor writer(::open((dir / "type").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)); }
        readers.emplace_back(::open((dir / "brightness").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    EXPECT_FALSE(waited) << "an attribute read or write waited on a FIFO";
    const auto [name, reading, written] = work.get();
    EXPECT_EQ(name, "intel_backlight");
    EXPECT_EQ(reading, std::nullopt);
    EXPECT_FALSE(written);
}

// Runs `work` as an unprivileged user for file access. The file-system uid is per thread, so only this thread
// changes; as root, dropping it also drops the permission override root otherwise has.
template <typename Work> void asUnprivilegedUser(Work work) {
    std::thread thread([&] {
        if (::geteuid() == 0) {
            ::setfsuid(65534);
        }
        work();
    });
    thread.join();
}

TEST(LinuxDisplayBrightnessTest, ReadOnlyBacklightIsWrittenThroughTheSession) {
    BacklightTree tree;
    tree.add("intel_backlight", 10, 15);
    fs::permissions(tree.root() / "intel_backlight" / "brightness",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto session = std::make_shared<SimSessionBrightness>();
    LinuxDisplayBrightness backlight(session, tree.root());
    std::optional<double> result;
    asUnprivilegedUser([&] { result = backlight.step(false, false); });
    EXPECT_EQ(result, 9.0 / 15);
    const std::vector<SimSessionBrightness::Write> expected{{"backlight", "intel_backlight", 9}};
    EXPECT_EQ(session->writes, expected);
    EXPECT_EQ(tree.level("intel_backlight"), 10) << "the file itself is logind's to write";

    session->refuse = true;
    asUnprivilegedUser([&] { result = backlight.step(false, false); });
    EXPECT_EQ(result, std::nullopt);

    LinuxDisplayBrightness withoutSession(nullptr, tree.root());
    asUnprivilegedUser([&] { result = withoutSession.step(false, false); });
    EXPECT_EQ(result, std::nullopt);
}

} // namespace
} // namespace ferlune
