#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/DesktopFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace ferlune {
namespace {

// Sets the locale variables for one test and puts back what was there.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < std::size(names); ++i) {
            if (saved_[i]) {
                ::setenv(names[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(names[i]);
            }
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    static void set(const char* name, const char* value) { ::setenv(name, value, 1); }

private:
    static constexpr const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

class DesktopEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("ferlune-desktop-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::filesystem::path dir;
    LocaleEnvironment locale;
};

TEST_F(DesktopEntryTest, FileKeepsTheEntryGroupsLinesInOrder) {
    const auto file = DesktopFile::read(write("a.desktop", "# comment\r\n"
                                                           "Stray=before any group\n"
                                                           "[Desktop Entry]\r\n"
                                                           "Name  =  Files\r\n"
                                                           "Name[de]=Dateien\n"
                                                           "\n"
                                                           "no equals sign\n"
                                                           "Exec=files %U\n"
                                                           "[Desktop Action new]\n"
                                                           "Name=New Window\n"
                                                           "[Desktop Entry]\n"
                                                           "Icon=files\n"));
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->hasEntryGroup);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(file->entries,
              (Entries{{"Name", "Files"}, {"Name[de]", "Dateien"}, {"Exec", "files %U"}, {"Icon", "files"}}));

    const auto bare = DesktopFile::read(write("b.desktop", "Name=Loose\n"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->hasEntryGroup);
    EXPECT_TRUE(bare->entries.empty());

    EXPECT_FALSE(DesktopFile::read(dir / "missing.desktop").has_value());
}

TEST_F(DesktopEntryTest, NameIsTheBestMatchForTheUsersLocale) {
    const std::string path = write("a.desktop", "[Desktop Entry]\n"
                                                "Name[de]=Dateien\n"
                                                "Name=Files\n"
                                                "Name[de_AT]=Dateien (AT)\n"
                                                "Name[sr@latin]=Datoteke\n"
                                                "Icon=files\n");
    struct Case {
        const char* variable;
        const char* value;
        std::string name;
    };
    const Case cases[] = {
        {"LANG", "de_DE.UTF-8", "Dateien"},      // language alone, whichever comes first in the file
        {"LANG", "de_AT.UTF-8", "Dateien (AT)"}, // the country's name beats the language's
        {"LANG", "sr_RS.UTF-8@latin", "Datoteke"}, {"LANG", "fr_FR.UTF-8", "Files"}, {"LANG", "C", "Files"},
        {"LC_MESSAGES", "de_AT", "Dateien (AT)"},
    };
    for (const Case& c : cases) {
        LocaleEnvironment scoped;
        LocaleEnvironment::set(c.variable, c.value);
        const auto entry = DesktopEntry::read(path);
        ASSERT_TRUE(entry.has_value()) << c.value;
        EXPECT_EQ(*entry, (DesktopEntry{c.name, "files"})) << c.value;
    }
    // LC_ALL wins over LANG.
    LocaleEnvironment::set("LANG", "fr_FR.UTF-8");
    LocaleEnvironment::set("LC_ALL", "de_AT.UTF-8");
    EXPECT_EQ(DesktopEntry::read(path)->name, "Dateien (AT)");
}

TEST_F(DesktopEntryTest, FileWithoutEntryGroupIsNoEntry) {
    EXPECT_EQ(DesktopEntry::read(write("a.desktop", "Name=Loose\n[Desktop Action x]\nName=X\n")), std::nullopt);
    EXPECT_EQ(DesktopEntry::read((dir / "missing.desktop").string()), std::nullopt);
    EXPECT_EQ(DesktopEntry::read(write("b.desktop", "[Desktop Entry]\nType=Application\n")), (DesktopEntry{"", ""}));
}

} // namespace
} // namespace ferlune
