#include "Platform/Clipboard/PinnedClipsFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace ferlune {
namespace {

constexpr const char* idUpper = "6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10";

TEST(PinnedClipsFile, WritesTheCompactFormatAndReadsItBack) {
    const std::vector<Clip> clips = {
        {*Uuid::parse(idUpper), ClipItem::text("caf\u00E9 \n"), "/usr/share/applications/mail.desktop",
         PinnedClipsFile::referenceDate + 12.5},
        {Uuid::random(), ClipItem::image(std::string("\x89PNG\0\x01\xff", 7)), std::nullopt,
         PinnedClipsFile::referenceDate - 3},
    };
    const std::string bytes = PinnedClipsFile::encode(clips);
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    const auto json = nlohmann::json::parse(bytes);
    ASSERT_TRUE(json.is_array());
    EXPECT_EQ(json[0]["id"], idUpper);
    EXPECT_EQ(json[0]["item"]["text"]["_0"], "caf\u00E9 \n");
    EXPECT_EQ(json[0]["date"], 12.5);
    EXPECT_EQ(json[1]["item"]["image"]["_0"], "iVBORwAB/w==");
    // A favourite without a source has no "source" key at all.
    EXPECT_FALSE(json[1].contains("source"));

    auto decoded = PinnedClipsFile::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, clips);
}

// A picture large enough to stay in the file until it is needed: every byte value, zeros included.
std::string largePicture(char seed) {
    std::string bytes(PinnedClipsFile::storedPictureBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 256);
    }
    return bytes;
}

class StoredPictures : public testing::Test {
protected:
    StoredPictures() {
        clips = {{Uuid::random(), ClipItem::text("note"), std::nullopt, 0},
                 {Uuid::random(), ClipItem::image(largePicture('a')), std::nullopt, 1},
                 {Uuid::random(), ClipItem::image("\x89PNG small"), std::nullopt, 2},
                 {Uuid::random(), ClipItem::image(largePicture('b')), std::nullopt, 3}};
        EXPECT_TRUE(PinnedClipsFile::save(clips, file()));
    }

    std::filesystem::path file() const { return std::filesystem::path(folder.path().toStdString()) / "pinned.json"; }
    PinnedClipsFile::Loaded load() {
        return PinnedClipsFile::load(file(), {}, nullptr, [this](const std::string& why) { lost.push_back(why); });
    }

    QTemporaryDir folder;
    std::vector<Clip> clips;
    std::vector<std::string> lost;
};

TEST_F(StoredPictures, LargePicturesAreReadBackByteForByteWhenFirstNeededEvenAfterASave) {
    auto loaded = load();
    ASSERT_EQ(loaded.status, PinnedClipsFile::Status::decoded);
    ASSERT_EQ(loaded.clips.size(), 4u);
    EXPECT_TRUE(loaded.clips[0].item.isLoaded());
    EXPECT_FALSE(loaded.clips[1].item.isLoaded()) << "a large picture is not held from the start";
    EXPECT_TRUE(loaded.clips[2].item.isLoaded()) << "a small one is";
    EXPECT_FALSE(loaded.clips[3].item.isLoaded());

    // A save replaces the file; what was read stays readable through the file as it was.
    ASSERT_TRUE(PinnedClipsFile::save({clips[0]}, file()));
    EXPECT_EQ(loaded.clips[3].item.bytes(), largePicture('b'));
    EXPECT_EQ(loaded.clips[1].item.bytes(), largePicture('a'));
    EXPECT_EQ(loaded.clips, clips) << "ids, dates and items as saved";
    EXPECT_TRUE(lost.empty());

    // Stored pictures compare as images do, also before their bytes are back.
    ASSERT_TRUE(PinnedClipsFile::save(clips, file()));
    const auto fresh = load();
    EXPECT_EQ(fresh.clips[1].item, ClipItem::image(largePicture('a')));
    EXPECT_FALSE(fresh.clips[3].item == ClipItem::image(largePicture('a')));
    EXPECT_FALSE(fresh.clips[3].item.isLoaded()) << "pictures of other sizes are told apart by their keys";
}

TEST_F(StoredPictures, APictureThatCanNoLongerBeReadIsReportedAndKeptOutOfSaves) {
    using Damage = std::function<void(const std::filesystem::path&, std::size_t at)>;
    const auto overwrite = [](const char* with) {
        return [with](const std::filesystem::path& path, std::size_t at) {
            std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(static_cast<std::streamoff>(at));
            out << with;
        };
    };
    struct Case {
        const char* name;
        Damage damage;
    };
    const Case cases[] = {
        {"changed in place", overwrite("AAAA")},
        {"no longer Base64", overwrite("*!*!")},
        {"cut short",
         [](const std::filesystem::path& path, std::size_t at) { std::filesystem::resize_file(path, at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PinnedClipsFile::save(clips, file()));
        lost.clear();
        auto loaded = load();
        ASSERT_EQ(loaded.clips.size(), 4u);
        std::ifstream in(file(), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // Inside the last picture's Base64 text.
        c.damage(file(), text.rfind("\"}") - 100);

        EXPECT_EQ(loaded.clips[1].item.bytes(), largePicture('a')) << "the other picture is whole";
        EXPECT_TRUE(loaded.clips[3].item.bytes().empty());
        EXPECT_TRUE(loaded.clips[3].item.isLost());
        EXPECT_FALSE(loaded.clips[1].item.isLost());
        ASSERT_EQ(lost.size(), 1u) << "reported once";
        EXPECT_FALSE(lost[0].empty());
        static_cast<void>(loaded.clips[3].item.bytes());
        EXPECT_EQ(lost.size(), 1u);
        EXPECT_EQ(loaded.clips[3].item, clips[3].item) << "still the favourite it was, not dropped";
    }
}

TEST(PinnedClipsFile, TextThatIsNotUtf8KeepsItsBytesAndStaysReadableAsText) {
    const std::string raw = "caf\xE9 \xFF\xFE ok";
    const std::vector<Clip> clips = {{Uuid::random(), ClipItem::text(raw), std::nullopt, 0}};
    const std::string bytes = PinnedClipsFile::encode(clips);
    const auto json = nlohmann::json::parse(bytes);
    // What a reader that knows only "_0" takes: the text with replacement characters.
    EXPECT_EQ(json[0]["item"]["text"]["_0"], "caf\uFFFD \uFFFD\uFFFD ok");
    auto decoded = PinnedClipsFile::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)[0].item.bytes(), raw);
    EXPECT_EQ((*decoded)[0].item, ClipItem::text(raw)) << "a copy of the same bytes equals its favourite";
    const auto plain = nlohmann::json::parse(
        PinnedClipsFile::encode({{Uuid::random(), ClipItem::text("caf\u00E9"), std::nullopt, 0}}));
    EXPECT_FALSE(plain[0]["item"].contains("bytes")) << "UTF-8 text is written as before";

    // A file in the form without the bytes still reads.
    const std::string older =
        std::string(R"([{"id":")") + idUpper + R"(","item":{"text":{"_0":"caf\ufffd"}},"date":0}])";
    auto read = PinnedClipsFile::decode(older);
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[0].item.bytes(), "caf\uFFFD");
}

TEST(PinnedClipsFile, ReadsIdsInEitherCaseAndIgnoresUnknownKeys) {
    const std::string lower =
        R"([{"date":1,"item":{"text":{"_0":"x"},"extra":1},"id":"6b1d0e1c-8e4a-4c59-9a3e-2e0c9b4d7f10","tag":2}])";
    auto decoded = PinnedClipsFile::decode(lower);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1u);
    EXPECT_EQ((*decoded)[0].id.string(), idUpper);
    EXPECT_EQ((*decoded)[0].source, std::nullopt);
    EXPECT_EQ(nlohmann::json::parse(PinnedClipsFile::encode(*decoded))[0]["id"], idUpper);
}

TEST(PinnedClipsFile, OneUnreadableElementMakesTheWholeFileUnreadable) {
    const std::string good = std::string(R"({"id":")") + idUpper + R"(","item":{"text":{"_0":"ok"}},"date":0})";
    const char* badElements[] = {
        R"({"id":"6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10","item":{"text":{"_0":"no date"}}})",
        R"({"item":{"text":{"_0":"no id"}},"date":0})",
        R"({"id":"not-a-uuid","item":{"text":{"_0":"x"}},"date":0})",
        R"({"id":"6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10","item":{},"date":0})",
        R"({"id":"6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10","item":{"text":{"_0":"a"},"image":{"_0":""}},"date":0})",
        R"({"id":"6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10","item":{"image":{"_0":"%%%"}},"date":0})",
        R"({"id":"6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10","item":{"text":"flat"},"date":0})",
        R"({"id":"6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10","item":{"text":{"_0":"x"}},"date":"today"})",
        R"({"id":"6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10","item":{"text":{"_0":"x"}},"date":0,"source":7})",
        R"(17)",
    };
    ASSERT_TRUE(PinnedClipsFile::decode("[" + good + "]"));
    for (const char* bad : badElements) {
        SCOPED_TRACE(bad);
        std::string problem;
        EXPECT_FALSE(PinnedClipsFile::decode("[" + good + "," + bad + "]", &problem));
        EXPECT_FALSE(problem.empty());
    }
    EXPECT_FALSE(PinnedClipsFile::decode(good));
    EXPECT_FALSE(PinnedClipsFile::decode("[{"));
}

TEST(PinnedClipsFile, ADamagedFileIsCopiedAsideNeverOverAnEarlierCopy) {
    QTemporaryDir folder;
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json";
    EXPECT_EQ(PinnedClipsFile::load(file).status, PinnedClipsFile::Status::missing);
    EXPECT_TRUE(PinnedClipsFile::load(file).mayOverwrite());

    std::ofstream(file) << "[1,2";
    auto first = PinnedClipsFile::load(file, [] { return std::time_t{1000}; });
    EXPECT_EQ(first.status, PinnedClipsFile::Status::damaged);
    ASSERT_EQ(first.copiedTo, folder.path().toStdString() + "/pinned-clips.corrupt-1000.json");
    EXPECT_TRUE(first.mayOverwrite());

    std::ofstream(file) << "[3,4";
    auto second = PinnedClipsFile::load(file, [] { return std::time_t{1000}; });
    EXPECT_EQ(second.copiedTo, std::nullopt);
    EXPECT_FALSE(second.mayOverwrite());
    std::ifstream kept(*first.copiedTo);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "[1,2");
}

TEST(PinnedClipsFile, TheSameDamageIsCopiedAsideOnceAcrossStarts) {
    QTemporaryDir folder;
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json";
    std::ofstream(file) << "[{\"broken\": true}]";
    auto first = PinnedClipsFile::load(file, [] { return std::time_t{1000}; });
    auto second = PinnedClipsFile::load(file, [] { return std::time_t{2000}; });
    ASSERT_TRUE(first.copiedTo);
    EXPECT_EQ(second.copiedTo, first.copiedTo);
    EXPECT_TRUE(second.mayOverwrite());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()), {}), 2)
        << "the file and one copy";

    std::ofstream(file) << "[\"other damage\"]";
    EXPECT_NE(PinnedClipsFile::load(file, [] { return std::time_t{3000}; }).copiedTo, first.copiedTo);
}

} // namespace
} // namespace ferlune
