#include "Core/LoginItem.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferlune {
namespace {

// What a desktop does with an Exec= value, after the Desktop Entry rules: string escapes first, then the quoting
// of arguments, then field codes. Returns the single argument.
std::string readBack(const std::string& value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            unescaped += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            unescaped += value[i];
        }
    }
    EXPECT_GE(unescaped.size(), 2u);
    EXPECT_EQ(unescaped.front(), '"');
    EXPECT_EQ(unescaped.back(), '"');
    std::string argument;
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (c == '\\') {
            argument += unescaped[++i];
        } else if (c == '%') {
            EXPECT_EQ(unescaped[i + 1], '%') << "a lone % would be a field code";
            argument += unescaped[++i];
        } else {
            EXPECT_NE(c, '"') << "an unescaped quote ends the argument early";
            argument += c;
        }
    }
    return argument;
}

TEST(LoginItemTest, ExecCarriesEveryPathThatTheRulesCanCarry) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"/usr/bin/ferlune", R"("/usr/bin/ferlune")"},
        {"/home/ann/my apps/ferlune", R"("/home/ann/my apps/ferlune")"},
        {"/opt/$HOME/ferlune", R"("/opt/\\$HOME/ferlune")"},
        {"/opt/100%u/ferlune", R"("/opt/100%%u/ferlune")"},
        {"/opt/say \"hi\"/ferlune", R"("/opt/say \\"hi\\"/ferlune")"},
        {"/opt/back\\slash/ferlune", R"("/opt/back\\\\slash/ferlune")"},
        {"/opt/`cmd`/ferlune", R"("/opt/\\`cmd\\`/ferlune")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto value = LoginItem::execValue(c.path);
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.expected);
        EXPECT_EQ(readBack(*value), c.path);
    }
    const std::string all = "/tmp/a b/$x %u 'q' \"d\" \\b `c`;|&<>~*?#()/ferlune";
    EXPECT_EQ(readBack(*LoginItem::execValue(all)), all);
}

TEST(LoginItemTest, APathTheRulesCannotCarryIsUnavailable) {
    const std::vector<std::string> refused = {"",
                                              "ferlune",
                                              "bin/ferlune",
                                              "/opt/new\nline/ferlune",
                                              "/opt/tab\there/ferlune",
                                              std::string("/opt/\xff\xfe/ferlune")};
    for (const std::string& path : refused) {
        EXPECT_FALSE(LoginItem::execValue(path)) << path;
    }

    TempFolder folder;
    std::vector<std::string> log;
    LoginItem item(folder / "autostart" / "org.ferlune.Ferlune.desktop", "/opt/new\nline/ferlune",
                   [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(item.state.value(), LoginItem::State::unavailable);
    item.set(true);
    EXPECT_EQ(item.state.value(), LoginItem::State::unavailable);
    EXPECT_FALSE(std::filesystem::exists(folder / "autostart" / "org.ferlune.Ferlune.desktop"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Ferlune: login item change failed: ", 0), 0u);
}

TEST(LoginItemTest, SwitchingWritesAndRemovesTheAutostartEntry) {
    TempFolder folder;
    const auto file = folder / "config" / "autostart" / "org.ferlune.Ferlune.desktop";
    std::vector<std::string> log;
    LoginItem item(file, "/opt/my apps/ferlune", [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(item.state.value(), LoginItem::State::disabled);

    item.set(true);
    EXPECT_EQ(item.state.value(), LoginItem::State::enabled);
    const std::string entry = TempFolder::read(file);
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/my apps/ferlune\"\n"), std::string::npos);

    // A new object reads the state from the file.
    EXPECT_EQ(LoginItem(file, "/opt/my apps/ferlune").state.value(), LoginItem::State::enabled);

    item.set(false);
    EXPECT_EQ(item.state.value(), LoginItem::State::disabled);
    EXPECT_FALSE(std::filesystem::exists(file));
    item.set(false); // nothing to remove is no failure
    EXPECT_TRUE(log.empty());
}

TEST(LoginItemTest, AnEntryTheDesktopSwitchedOffReadsAsDisabled) {
    TempFolder folder;
    const auto file = folder / "org.ferlune.Ferlune.desktop";
    TempFolder::write(file, "[Desktop Entry]\nType=Application\nExec=ferlune\nHidden=true\n");
    EXPECT_EQ(LoginItem(file, "/usr/bin/ferlune").state.value(), LoginItem::State::disabled);
    TempFolder::write(file, "[Desktop Entry]\nType=Application\nExec=ferlune\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_EQ(LoginItem(file, "/usr/bin/ferlune").state.value(), LoginItem::State::disabled);
}

TEST(LoginItemTest, AFailedChangeWritesOneLineAndRefreshes) {
    TempFolder folder;
    // Something that cannot be removed as a file stands where the entry goes.
    const auto file = folder / "org.ferlune.Ferlune.desktop";
    TempFolder::write(file / "inside", "x");
    std::vector<std::string> log;
    LoginItem item(file, "/usr/bin/ferlune", [&](const std::string& line) { log.push_back(line); });
    item.set(false);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Ferlune: login item change failed: ", 0), 0u);
    EXPECT_EQ(item.state.value(), LoginItem::State::disabled);
}

} // namespace
} // namespace ferlune
