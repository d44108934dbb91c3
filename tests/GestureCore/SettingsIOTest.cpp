/*
 * Tests SettingsIO: load reads a settings file and reports a status (missing, decoded, undecodable
 * or unreadable), the resulting Settings, where a damaged file was copied or moved, a problem
 * text, and mayOverwrite(), which tells whether saving over the file could lose data. save writes
 * the encoded settings through a temporary file, and encode and decode convert between Settings
 * and JSON text. Each fixture test gets a fresh folder from mkdtemp, which TearDown deletes, and
 * entries() lists it in sorted order so a test can state exactly which files load and save left
 * behind. load takes a clock function, and fixedNow pins the time so copy-aside names can be
 * predicted.
 */
#include "GestureCore/SettingsIO.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

// Opens in binary mode so the bytes come back exactly as stored, with no newline translation.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// std::ofstream truncates or creates, so each call leaves exactly these bytes in the file.
void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// FERLUNE_TEST_DATA is the folder of sample files given to the build; samples sit in its
// "settings" subfolder.
std::string fixtureBytes(const std::string& name) {
    return readAll(fs::path(FERLUNE_TEST_DATA) / "settings" / name);
}

class SettingsIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer, and dir
        // is taken from the string only after the call.
        std::string pattern = (fs::temp_directory_path() / "ferlune-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "settings.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Sorted, so a whole listing can be compared to a literal vector.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // A fixed clock value; every copy-aside name in these tests ends in -1700000000 unless a test
    // passes its own clock.
    static std::time_t fixedNow() { return 1700000000; }

    fs::path dir;
    fs::path file;
};

TEST_F(SettingsIOTest, MissingFileGivesDefaultsSilently) {
    auto result = SettingsIO::load(file, fixedNow);
    EXPECT_EQ(result.status, SettingsIO::LoadStatus::missing);
    EXPECT_EQ(result.settings, Settings());
    // With no file there is nothing to lose, so saving is allowed.
    EXPECT_TRUE(result.mayOverwrite());
    EXPECT_TRUE(entries().empty());
}

TEST_F(SettingsIOTest, EmptyObjectIsReadWithoutCopyAside) {
    writeAll(file, "{}");
    auto result = SettingsIO::load(file, fixedNow);
    EXPECT_EQ(result.status, SettingsIO::LoadStatus::decoded);
    EXPECT_EQ(result.settings, Settings());
    EXPECT_EQ(result.settings.version, 1);
    // A readable file is neither copied nor moved; the folder holds only the original.
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsIOTest, UndecodableFileIsCopiedAsideAndLeftInPlace) {
    // Three kinds of damage (empty, not an object, cut short) must each give defaults and keep a
    // byte-for-byte copy beside the untouched original.
    for (const char* name : {"empty-file.json", "array.json", "truncated.json"}) {
        const std::string bytes = fixtureBytes(name);
        writeAll(file, bytes);
        auto result = SettingsIO::load(file, fixedNow);
        EXPECT_EQ(result.status, SettingsIO::LoadStatus::undecodable) << name;
        EXPECT_EQ(result.settings, Settings()) << name;
        EXPECT_EQ(result.copiedTo, dir / "settings.corrupt-1700000000.json") << name;
        EXPECT_EQ(entries(), (std::vector<std::string>{"settings.corrupt-1700000000.json", "settings.json"})) << name;
        EXPECT_EQ(readAll(dir / "settings.corrupt-1700000000.json"), bytes) << name;
        EXPECT_EQ(readAll(file), bytes) << name;
        // The copy is removed so the next iteration can reuse the same name within the same fixed
        // second.
        fs::remove(dir / "settings.corrupt-1700000000.json");
    }
}

TEST_F(SettingsIOTest, SecondCopyInTheSameSecondNeverOverwritesTheFirst) {
    writeAll(file, "not json");
    EXPECT_TRUE(SettingsIO::load(file, fixedNow).copiedTo);
    writeAll(file, "[]");
    auto second = SettingsIO::load(file, fixedNow);
    EXPECT_EQ(second.status, SettingsIO::LoadStatus::undecodable);
    // The only free name for this second is already taken by the first copy, so nothing is copied
    // and the first copy keeps "not json".
    EXPECT_FALSE(second.copiedTo);
    EXPECT_EQ(second.settings, Settings());
    EXPECT_EQ(readAll(dir / "settings.corrupt-1700000000.json"), "not json");
    EXPECT_EQ(entries().size(), 2u);
    // Because "[]" was saved nowhere, saving over the file would destroy it, so mayOverwrite() is
    // false.
    EXPECT_FALSE(second.mayOverwrite()) << "the damaged file is kept nowhere else";
}

TEST_F(SettingsIOTest, TheSameDamageIsCopiedAsideOnce) {
    writeAll(file, "not json");
    const auto first = SettingsIO::load(file, fixedNow);
    ASSERT_EQ(first.copiedTo, dir / "settings.corrupt-1700000000.json");
    // Later starts find the same bytes already kept: no new copy, and saving over the file loses nothing.
    for (std::time_t later : {1700000100, 1700000200}) {
        // A later clock would give a new name, but the bytes match the existing copy, so load
        // points back to that copy instead of making another.
        const auto again = SettingsIO::load(file, [later] { return later; });
        EXPECT_EQ(again.status, SettingsIO::LoadStatus::undecodable);
        EXPECT_EQ(again.copiedTo, first.copiedTo);
        EXPECT_TRUE(again.mayOverwrite());
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"settings.corrupt-1700000000.json", "settings.json"}));
    // Different damage is copied again.
    writeAll(file, "not json either");
    const auto other = SettingsIO::load(file, [] { return std::time_t{1700000300}; });
    // Different bytes get a new copy named with the new time, 1700000300.
    EXPECT_EQ(other.copiedTo, dir / "settings.corrupt-1700000300.json");
    EXPECT_EQ(readAll(dir / "settings.corrupt-1700000300.json"), "not json either");
}

TEST_F(SettingsIOTest, LoadRemovesTheStaleTemporaryFilesOfKilledSaves) {
    writeAll(file, "{}");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    // Names of the form ".settings.json." plus a six-character suffix, last written five minutes
    // ago, are the leftovers the test expects load to delete.
    for (const char* name : {".settings.json.a1B2c3", ".settings.json.Zz9yX8"}) {
        writeAll(dir / name, "{\"gene");
        fs::last_write_time(dir / name, old);
    }
    // One being written by a save running now, and files that are not ours.
    writeAll(dir / ".settings.json.fresh1", "{");
    // Each is old but does not match: the suffix "toolong1" has eight characters, the base name
    // differs, or the name has no leading dot; all must survive.
    for (const char* name : {".settings.json.toolong1", ".other.json.a1B2c3", "notes.txt"}) {
        writeAll(dir / name, "x");
        fs::last_write_time(dir / name, old);
    }
    EXPECT_EQ(SettingsIO::load(file, fixedNow).status, SettingsIO::LoadStatus::decoded);
    EXPECT_EQ(entries(), (std::vector<std::string>{".other.json.a1B2c3", ".settings.json.fresh1",
                                                   ".settings.json.toolong1", "notes.txt", "settings.json"}));
}

TEST_F(SettingsIOTest, AFileTooLargeToReadIsMovedAsideNotCopied) {
    // Sparse: a terabyte that takes no room on disk, and one just over the bound.
    for (const std::uintmax_t size : {std::uintmax_t{1} << 40, std::uintmax_t{SettingsIO::maxFileBytes} + 1}) {
        writeAll(file, "{");
        fs::resize_file(file, size);
        const auto result = SettingsIO::load(file, fixedNow);
        EXPECT_EQ(result.status, SettingsIO::LoadStatus::unreadable) << size;
        EXPECT_EQ(result.settings, Settings()) << size;
        EXPECT_NE(result.problem.find("MiB"), std::string::npos) << result.problem;
        // A file too large to read is renamed to the copy-aside name rather than copied, so the
        // large file never has to be read.
        ASSERT_EQ(result.copiedTo, dir / "settings.corrupt-1700000000.json") << size;
        // The original bytes are kept in the moved file, so saving a new file in its place loses
        // nothing.
        EXPECT_TRUE(result.mayOverwrite()) << size;
        EXPECT_EQ(fs::file_size(*result.copiedTo), size);
        // Only the moved file remains; settings.json itself is gone.
        EXPECT_EQ(entries(), std::vector<std::string>{"settings.corrupt-1700000000.json"}) << "moved, not copied";
        fs::remove(*result.copiedTo);
    }
    // A file of exactly the bound is still read.
    writeAll(file, "{}" + std::string(SettingsIO::maxFileBytes - 2, ' '));
    EXPECT_EQ(SettingsIO::load(file, fixedNow).status, SettingsIO::LoadStatus::decoded);
}

TEST_F(SettingsIOTest, FileThatExistsButCannotBeReadIsReportedSoItIsNotSavedOver) {
    // An unreadable entry is neither copied nor moved, so mayOverwrite() must be false to stop a
    // save from replacing it.
    fs::create_directory(file); // reading a folder fails with EISDIR
    auto result = SettingsIO::load(file, fixedNow);
    EXPECT_EQ(result.status, SettingsIO::LoadStatus::unreadable);
    EXPECT_FALSE(result.copiedTo);
    EXPECT_FALSE(result.mayOverwrite());
    EXPECT_FALSE(result.problem.empty());
    EXPECT_EQ(result.settings, Settings());
}

TEST_F(SettingsIOTest, CopyAsideNameReplacesTheExtension) {
    // The extension is replaced by ".corrupt-<time>.json"; a name without an extension just gains
    // that suffix.
    EXPECT_EQ(SettingsIO::copyAsidePath("/a/settings.json", 42), fs::path("/a/settings.corrupt-42.json"));
    EXPECT_EQ(SettingsIO::copyAsidePath("/a/settings", 7), fs::path("/a/settings.corrupt-7.json"));
}

TEST_F(SettingsIOTest, SaveCreatesMissingFoldersAndReadsBackEqual) {
    Settings s = SettingsIO::decode(fixtureBytes("full.json"));
    fs::path nested = dir / "config" / "Ferlune" / "settings.json";
    // None of the three folders exist yet, so save must create every missing parent.
    SettingsIO::save(s, nested);
    EXPECT_EQ(SettingsIO::load(nested).settings, s);
    // The file must contain exactly what encode produces, with nothing added.
    EXPECT_EQ(readAll(nested), SettingsIO::encode(s));
    // Saving again into the now existing folder replaces the file and leaves nothing else behind.
    s.general.paused = true;
    SettingsIO::save(s, nested);
    EXPECT_EQ(SettingsIO::load(nested).settings, s);
    // One entry after the second save, so the temporary file was renamed over the old one and not
    // left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(nested.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsIOTest, ReplacingKeepsTheFilePermissions) {
    writeAll(file, "{}");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    SettingsIO::save(Settings(), file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the 0777 permission bits are compared; a save into an existing file must keep its 0640.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SettingsIOTest, ASettingsFileLinkedIntoDotfilesStaysALink) {
    fs::create_directories(dir / "dotfiles");
    writeAll(dir / "dotfiles" / "ferlune.json", "{}");
    // A relative link, so writing through it must resolve against the link's folder.
    fs::create_symlink("dotfiles/ferlune.json", file);
    ASSERT_EQ(SettingsIO::load(file).status, SettingsIO::LoadStatus::decoded);
    Settings changed;
    changed.general.paused = true;
    SettingsIO::save(changed, file);
    // The save goes through the link to the dotfiles file, and the link itself is kept.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(SettingsIO::decode(readAll(dir / "dotfiles" / "ferlune.json")), changed);
    EXPECT_EQ(entries(), (std::vector<std::string>{"dotfiles", "settings.json"}));
}

TEST_F(SettingsIOTest, FailedRenameLeavesNoTemporaryFile) {
    // Renaming a file onto a non-empty folder fails, so save must throw after writing its
    // temporary and then delete it.
    fs::create_directories(file / "occupied"); // a non-empty folder cannot be renamed over
    EXPECT_THROW(SettingsIO::save(Settings(), file), std::system_error);
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
    EXPECT_TRUE(fs::is_directory(file / "occupied"));
}

TEST_F(SettingsIOTest, FailedWriteLeavesTheOldFileIntact) {
    const std::string old = SettingsIO::encode(Settings());
    writeAll(file, old);
    // Limit the size of files this process may write, so that writing the temporary file fails part way.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // As in the RegularFile test, SIGXFSZ is ignored so that exceeding the 64-byte limit becomes a
    // write error, which save turns into std::system_error.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Settings changed;
    changed.general.paused = true;
    EXPECT_THROW(SettingsIO::save(changed, file), std::system_error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(readAll(file), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsIOTest, SaveIntoAPathBlockedByAFileFails) {
    writeAll(dir / "blocker", "x");
    // The parent "blocker" is a regular file, so the folder cannot be created and save throws.
    EXPECT_THROW(SettingsIO::save(Settings(), dir / "blocker" / "settings.json"), std::system_error);
}

TEST(SettingsEncodeTest, PrettyPrintedWithSortedKeysAndNoNulls) {
    Settings s;
    s.apps.clear();
    const std::string text = SettingsIO::encode(s);
    // Two-space indentation with keys in sorted order: "apps" before "call", and "autoPreset"
    // first inside "call".
    EXPECT_TRUE(text.starts_with("{\n  \"apps\": [],\n  \"call\": {\n    \"autoPreset\": false,\n")) << text;
    // The text ends with the version key and a trailing newline.
    EXPECT_TRUE(text.ends_with("\n  \"version\": 1\n}\n")) << text;
    // No member is written as null.
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_NE(text.find("\"edgeBottom\": {\n      \"inverted\": false,\n      \"kind\": \"tabs\"\n    }"),
              std::string::npos)
        << text;
}

TEST(SettingsEncodeTest, InvalidUtf8IsReplacedNotFatal) {
    Settings s;
    // Invalid UTF-8 must not make encode throw.
    s.apps[0].name = std::string("Fire\xff\xfe"
                                 "fox");
    s.general.pausedApps = {std::string("bad\xc3")};
    std::string text;
    ASSERT_NO_THROW(text = SettingsIO::encode(s));
    Settings back = SettingsIO::decode(text);
    // \xff and \xfe each become their own three-byte replacement sequence, and "fox" follows
    // unchanged.
    EXPECT_EQ(back.apps[0].name, "Fire\xEF\xBF\xBD\xEF\xBF\xBD"
                                 "fox");
    // The lone lead byte \xc3 at the end becomes one replacement sequence.
    EXPECT_EQ(back.general.pausedApps[0], "bad\xEF\xBF\xBD");
}

TEST(SettingsEncodeTest, DecodeRejectsOnlyWholeValueFailures) {
    // Only text that is not a whole JSON object is rejected: empty, an array, a string, or an
    // object cut short.
    EXPECT_THROW(SettingsIO::decode(""), SettingsIO::DecodeError);
    EXPECT_THROW(SettingsIO::decode("[]"), SettingsIO::DecodeError);
    EXPECT_THROW(SettingsIO::decode("\"settings\""), SettingsIO::DecodeError);
    EXPECT_THROW(SettingsIO::decode("{\"version\": 1,"), SettingsIO::DecodeError);
    // Members of the wrong type are valid JSON and are defaulted one by one, not treated as a
    // failure.
    EXPECT_NO_THROW(SettingsIO::decode("{\"global\": 3, \"apps\": {}, \"feel\": []}"));
}

TEST(SettingsEncodeTest, NestingPastTheLimitIsRefusedBeforeParsingAndBracketsInTextDoNotCount) {
    // Builds {"x": ...} with depth - 1 brackets, so the object plus the brackets nest exactly
    // depth levels; depth 3 gives {"x": [[1]]}.
    const auto nested = [](int depth, const std::string& inside) {
        return "{\"x\": " + std::string(static_cast<std::size_t>(depth - 1), '[') + inside +
               std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
    };
    EXPECT_NO_THROW(SettingsIO::decode(nested(SettingsIO::maxNesting, "1")));
    try {
        SettingsIO::decode(nested(SettingsIO::maxNesting + 1, "1"));
        ADD_FAILURE() << "one level too deep was read";
    } catch (const SettingsIO::DecodeError& e) {
        // The error text states the limit so a user can see why the file was refused.
        EXPECT_NE(std::string(e.what()).find("nest deeper than"), std::string::npos) << e.what();
    }
    // Four million levels, the most a file can hold, fail at once rather than after being built.
    EXPECT_THROW(SettingsIO::decode(nested(int{4} << 20 >> 1, "")), SettingsIO::DecodeError);
    // Brackets in names, also after an escaped quote, are text.
    EXPECT_NO_THROW(SettingsIO::decode("{\"name\": \"\\\"" + std::string(200, '[') + "\"}"));
}

// A number too large for a double is valid JSON: it costs only its own value, wherever it stands.
TEST(SettingsEncodeTest, NumberBeyondDoubleRangeCostsOnlyItsValue) {
    // 400 nines cannot be held in a double, just like 1e400 and -1.5E+999 below.
    const std::string hugeInteger(400, '9');
    const Settings s = SettingsIO::decode(R"({
        "feel": {"edgeWidthMM": 1e400, "levelStepMM": 3, "cornerSizeMM": -1.5E+999},
        "general": {"paused": true, "pausedApps": ["a", )" +
                                          hugeInteger + R"(]},
        "global": {"cornerTopLeft": {"kind": "customKey", "key": {"keyCode": 1e400, "modifiers": 0, "display": "A"}},
                   "edgeLeft": {"kind": "appSwitcher", "targets": ["x", -1e999]}},
        "call": {"presetID": "1e400", "autoPreset": true},
        "version": 1e400
    })");
    // An out-of-range number falls back to that field's default, while its neighbour levelStepMM
    // keeps 3.
    EXPECT_EQ(s.feel.edgeWidthMM, Feel{}.edgeWidthMM);
    EXPECT_EQ(s.feel.cornerSizeMM, Feel{}.cornerSizeMM);
    EXPECT_EQ(s.feel.levelStepMM, 3);
    EXPECT_TRUE(s.general.paused);
    // One out-of-range element drops the whole pausedApps list, including the valid "a".
    EXPECT_TRUE(s.general.pausedApps.empty());
    EXPECT_EQ(s.global.find(Slot::cornerTopLeft)->kind, ActionKind::customKey);
    // Inside actions, an out-of-range keyCode drops the key, and an out-of-range element drops the
    // targets; the kinds themselves are kept.
    EXPECT_FALSE(s.global.find(Slot::cornerTopLeft)->key);
    EXPECT_FALSE(s.global.find(Slot::edgeLeft)->targets);
    EXPECT_EQ(s.call.presetID, "1e400"); // text that looks like a number is left alone
    EXPECT_TRUE(s.call.autoPreset);
    // An out-of-range version still reads as 1.
    EXPECT_EQ(s.version, 1);
    // Still not JSON: a leading zero, a bare exponent.
    EXPECT_THROW(SettingsIO::decode(R"({"feel": {"edgeWidthMM": 01e400}})"), SettingsIO::DecodeError);
    EXPECT_THROW(SettingsIO::decode(R"({"feel": {"edgeWidthMM": 1e}})"), SettingsIO::DecodeError);
}

// Decoding what encode wrote must give the same Settings, and encoding again must give identical
// bytes, even for the damaged sample.
TEST(SettingsEncodeTest, ReadWriteReadIsStable) {
    for (const char* name : {"full.json", "damaged.json", "empty-object.json"}) {
        Settings first = SettingsIO::decode(fixtureBytes(name));
        std::string written = SettingsIO::encode(first);
        Settings second = SettingsIO::decode(written);
        EXPECT_EQ(second, first) << name;
        EXPECT_EQ(SettingsIO::encode(second), written) << name;
    }
}

} // namespace
} // namespace ferlune
