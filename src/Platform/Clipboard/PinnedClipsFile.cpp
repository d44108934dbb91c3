#include "PinnedClipsFile.h"

#include "GestureCore/RegularFile.h"
#include "GestureCore/SettingsIO.h"

#include <QByteArray>

#include <nlohmann/detail/input/json_sax.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <system_error>

namespace ferlune::PinnedClipsFile {

namespace {

using nlohmann::json;

// Inside "item", beside "text": the text's own bytes in Base64, written for a text that is not UTF-8 (JSON holds
// only Unicode text). Readers that do not know it read the text with replacement characters.
constexpr const char* exactTextKey = "bytes";

std::string toBase64(const std::string& bytes) {
    const QByteArray encoded = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    return encoded.toStdString();
}

std::optional<std::string> fromBase64(const std::string& text) {
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded.toStdString();
}

bool stopped(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Builds the document as the library's own reader does, and stops at the next value once `stop` is set.
class StoppableReader {
public:
    StoppableReader(json& result, const std::atomic<bool>* stop) : dom_(result, false), stop_(stop) {}

    bool null() { return go() && dom_.null(); }
    bool boolean(bool value) { return go() && dom_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return go() && dom_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return go() && dom_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return go() && dom_.number_float(value, text);
    }
    bool string(json::string_t& value) { return go() && dom_.string(value); }
    bool binary(json::binary_t& value) { return go() && dom_.binary(value); }
    bool start_object(std::size_t size) { return go() && dom_.start_object(size); }
    bool key(json::string_t& value) { return go() && dom_.key(value); }
    bool end_object() { return go() && dom_.end_object(); }
    bool start_array(std::size_t size) { return go() && dom_.start_array(size); }
    bool end_array() { return go() && dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        return dom_.parse_error(position, token, error);
    }

private:
    bool go() const { return !stopped(stop_); }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    const std::atomic<bool>* stop_;
};

// The payload of "item": {"<key>": {"_0": "<string>"}}, when `item` has that key.
std::optional<std::string> payload(const json& item, const char* key, bool& malformed) {
    auto found = item.find(key);
    if (found == item.end()) {
        return std::nullopt;
    }
    if (!found->is_object()) {
        malformed = true;
        return std::nullopt;
    }
    auto value = found->find("_0");
    if (value == found->end() || !value->is_string()) {
        malformed = true;
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<Clip> readClip(const json& element, std::string& problem) {
    if (!element.is_object()) {
        problem = "an element is not an object";
        return std::nullopt;
    }
    auto id = element.find("id");
    auto item = element.find("item");
    auto date = element.find("date");
    if (id == element.end() || item == element.end() || date == element.end()) {
        problem = "an element lacks \"id\", \"item\" or \"date\"";
        return std::nullopt;
    }
    Clip clip;
    std::optional<Uuid> uuid = id->is_string() ? Uuid::parse(id->get<std::string>()) : std::nullopt;
    if (!uuid) {
        problem = "an element's \"id\" is not a UUID";
        return std::nullopt;
    }
    clip.id = *uuid;
    if (!date->is_number()) {
        problem = "an element's \"date\" is not a number";
        return std::nullopt;
    }
    clip.date = date->get<double>() + referenceDate;
    if (auto source = element.find("source"); source != element.end()) {
        if (!source->is_string()) {
            problem = "an element's \"source\" is not text";
            return std::nullopt;
        }
        clip.source = source->get<std::string>();
    }
    if (!item->is_object()) {
        problem = "an element's \"item\" is not an object";
        return std::nullopt;
    }
    bool malformed = false;
    auto text = payload(*item, "text", malformed);
    auto image = payload(*item, "image", malformed);
    if (malformed || text.has_value() == image.has_value()) {
        problem = "an element's \"item\" holds neither or both of a text and an image";
        return std::nullopt;
    }
    if (text) {
        // A text that is not UTF-8 is kept as its bytes beside the form every reader takes.
        if (auto exact = item->find(exactTextKey); exact != item->end() && exact->is_string()) {
            auto bytes = fromBase64(exact->get<std::string>());
            if (!bytes) {
                problem = "an element's text bytes are not Base64";
                return std::nullopt;
            }
            text = std::move(bytes);
        }
        clip.item = ClipItem::text(std::move(*text));
    } else {
        auto bytes = fromBase64(*image);
        if (!bytes) {
            problem = "an element's image is not Base64";
            return std::nullopt;
        }
        clip.item = ClipItem::image(std::move(*bytes));
    }
    return clip;
}

} // namespace

std::string encode(const std::vector<Clip>& clips) {
    json array = json::array();
    for (const Clip& clip : clips) {
        json item;
        if (clip.item.isText()) {
            item["text"] = {{"_0", clip.item.bytes()}};
            if (!clip.item.isValidUtf8()) {
                item[exactTextKey] = toBase64(clip.item.bytes());
            }
        } else {
            item["image"] = {{"_0", toBase64(clip.item.bytes())}};
        }
        json element = {{"id", clip.id.string()}, {"item", std::move(item)}, {"date", clip.date - referenceDate}};
        if (clip.source) {
            element["source"] = *clip.source;
        }
        array.push_back(std::move(element));
    }
    // Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes, for readers that know only
    // that form; its exact bytes stand beside it.
    return array.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::vector<Clip>> decode(std::string_view bytes, std::string* problem, const std::atomic<bool>* stop) {
    std::string why;
    std::optional<std::vector<Clip>> result;
    json value;
    StoppableReader reader(value, stop);
    const bool parsed = json::sax_parse(bytes.begin(), bytes.end(), &reader);
    if (stopped(stop)) {
        why = "reading was given up";
    } else if (!parsed) {
        why = "not valid JSON";
    } else if (!value.is_array()) {
        why = "not a JSON array";
    } else {
        std::vector<Clip> clips;
        clips.reserve(value.size());
        for (const json& element : value) {
            if (stopped(stop)) {
                why = "reading was given up";
                break;
            }
            auto clip = readClip(element, why);
            if (!clip) {
                break;
            }
            clips.push_back(std::move(*clip));
        }
        if (clips.size() == value.size()) {
            result = std::move(clips);
        }
    }
    if (!result && problem != nullptr) {
        *problem = why;
    }
    return result;
}

Loaded load(const std::filesystem::path& file, const std::function<std::time_t()>& now, const std::atomic<bool>* stop) {
    Loaded loaded;
    const RegularFile::ReadResult bytes = RegularFile::read(file, maxFileBytes, RegularFile::Links::follow, stop);
    if (bytes.missing()) {
        return loaded;
    }
    if (stopped(stop)) {
        loaded.status = Status::stopped;
        return loaded;
    }
    if (bytes) {
        auto clips = decode(*bytes, &loaded.problem, stop);
        if (stopped(stop)) {
            loaded.status = Status::stopped;
            return loaded;
        }
        if (clips) {
            loaded.clips = std::move(*clips);
            loaded.status = Status::decoded;
            return loaded;
        }
    } else {
        loaded.problem = bytes.problem();
    }
    loaded.status = Status::damaged;
    // The same damage found at every start is kept once.
    if (bytes) {
        if (auto earlier = SettingsIO::identicalCopyAside(file, *bytes)) {
            loaded.copiedTo = std::move(earlier);
            return loaded;
        }
    }
    const std::time_t seconds = now ? now() : std::time(nullptr);
    const std::filesystem::path copy = SettingsIO::copyAsidePath(file, seconds);
    if (bytes && RegularFile::create(copy, *bytes)) {
        loaded.copiedTo = copy;
    }
    return loaded;
}

bool save(const std::vector<Clip>& clips, const std::filesystem::path& file) {
    return static_cast<bool>(RegularFile::write(file, encode(clips), RegularFile::Links::follow, 0600));
}

} // namespace ferlune::PinnedClipsFile
