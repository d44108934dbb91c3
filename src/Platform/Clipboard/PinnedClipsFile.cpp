#include "PinnedClipsFile.h"

#include "GestureCore/RegularFile.h"
#include "GestureCore/SettingsIO.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <system_error>

namespace ferlune::PinnedClipsFile {

namespace {

using nlohmann::json;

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
        } else {
            item["image"] = {{"_0", toBase64(clip.item.bytes())}};
        }
        json element = {{"id", clip.id.string()}, {"item", std::move(item)}, {"date", clip.date - referenceDate}};
        if (clip.source) {
            element["source"] = *clip.source;
        }
        array.push_back(std::move(element));
    }
    // Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes rather than not at all.
    return array.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::vector<Clip>> decode(std::string_view bytes, std::string* problem) {
    std::string why;
    std::optional<std::vector<Clip>> result;
    json value = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) {
        why = "not valid JSON";
    } else if (!value.is_array()) {
        why = "not a JSON array";
    } else {
        std::vector<Clip> clips;
        clips.reserve(value.size());
        for (const json& element : value) {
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

Loaded load(const std::filesystem::path& file, const std::function<std::time_t()>& now) {
    Loaded loaded;
    const RegularFile::ReadResult bytes = RegularFile::read(file, maxFileBytes, RegularFile::Links::follow);
    if (bytes.missing()) {
        return loaded;
    }
    if (bytes) {
        if (auto clips = decode(*bytes, &loaded.problem)) {
            loaded.clips = std::move(*clips);
            loaded.status = Status::decoded;
            return loaded;
        }
    } else {
        loaded.problem = bytes.problem();
    }
    loaded.status = Status::damaged;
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
