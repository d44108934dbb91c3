#include "Platform/Clipboard/PinnedClipsFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <fstream>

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
