#include "PinnedClipsFile.h"

#include "GestureCore/FileDescriptor.h"
#include "GestureCore/RegularFile.h"
#include "GestureCore/SettingsIO.h"

#include <QByteArray>

#include <nlohmann/detail/input/json_sax.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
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

// Where one picture's Base64 text lies in the file.
struct PictureSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The file's bytes for the JSON reader, noting how far it has read: when the reader hands over a string, the
// string's closing quote is the last byte it took.
class TrackedIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}
    reference operator*() const { return *at_; }
    TrackedIterator& operator++() {
        *reached_ = ++at_;
        return *this;
    }
    TrackedIterator operator++(int) {
        TrackedIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const TrackedIterator& a, const TrackedIterator& b) { return a.at_ == b.at_; }

private:
    const char* at_;
    const char** reached_;
};

// Large pictures are left in the file while it is read: their place is noted, and the document holds a marker (a
// binary value, which JSON text can never give) with the place's number as its subtype.
struct PictureSpans {
    const char* begin = nullptr;
    const char* reached = nullptr;
    std::vector<PictureSpan> spans;
    // For each object open now: whether it is an item's "image".
    std::vector<bool> inImage;
    std::string lastKey;

    // The place of `value`, just read, when it is a large picture written without escapes.
    std::optional<PictureSpan> pictureAt(const std::string& value) const {
        if (inImage.empty() || !inImage.back() || lastKey != "_0" || value.size() < storedPictureBytes) {
            return std::nullopt;
        }
        const auto end = static_cast<std::size_t>(reached - begin);
        if (end < value.size() + 2) {
            return std::nullopt;
        }
        const std::size_t offset = end - 1 - value.size();
        if (begin[offset - 1] != '"' || std::memcmp(begin + offset, value.data(), value.size()) != 0) {
            return std::nullopt;
        }
        return PictureSpan{offset, value.size()};
    }
};

// The favourites file as it was read, kept open while a picture may still be read back from it. Saves replace the
// file by a rename, so what was read stays, unchanged, under this descriptor.
struct OpenedFile {
    FileDescriptor fd;
};

struct StoredPictures {
    std::string_view file;
    const PictureSpans* found = nullptr;
    std::shared_ptr<const OpenedFile> opened;
    ClipItem::Lost lost;
};

// Builds the document as the library's own reader does, and stops at the next value once `stop` is set.
class StoppableReader {
public:
    StoppableReader(json& result, const std::atomic<bool>* stop, PictureSpans* pictures = nullptr)
        : dom_(result, false), stop_(stop), pictures_(pictures) {}

    bool null() { return anyValue() && dom_.null(); }
    bool boolean(bool value) { return anyValue() && dom_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return anyValue() && dom_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return anyValue() && dom_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return anyValue() && dom_.number_float(value, text);
    }
    bool string(json::string_t& value) {
        if (!go()) {
            return false;
        }
        if (pictures_ != nullptr) {
            const auto span = pictures_->pictureAt(value);
            pictures_->lastKey.clear();
            if (span) {
                json::binary_t marker;
                marker.set_subtype(pictures_->spans.size());
                pictures_->spans.push_back(*span);
                return dom_.binary(marker);
            }
        }
        return dom_.string(value);
    }
    bool binary(json::binary_t& value) { return anyValue() && dom_.binary(value); }
    bool start_object(std::size_t size) {
        if (pictures_ != nullptr) {
            pictures_->inImage.push_back(pictures_->lastKey == "image");
        }
        return anyValue() && dom_.start_object(size);
    }
    bool key(json::string_t& value) {
        if (pictures_ != nullptr) {
            pictures_->lastKey = value;
        }
        return go() && dom_.key(value);
    }
    bool end_object() {
        if (pictures_ != nullptr && !pictures_->inImage.empty()) {
            pictures_->inImage.pop_back();
        }
        return anyValue() && dom_.end_object();
    }
    bool start_array(std::size_t size) { return anyValue() && dom_.start_array(size); }
    bool end_array() { return anyValue() && dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        return dom_.parse_error(position, token, error);
    }

private:
    bool go() const { return !stopped(stop_); }
    // Any value but a key: the key read last no longer names what comes.
    bool anyValue() {
        if (pictures_ != nullptr) {
            pictures_->lastKey.clear();
        }
        return go();
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    const std::atomic<bool>* stop_;
    PictureSpans* pictures_;
};

// The picture left in the file at `span`, read back through the descriptor the file was read with.
std::optional<std::string> readPicture(const OpenedFile& file, PictureSpan span, std::string& problem) {
    std::string text(span.length, '\0');
    std::size_t done = 0;
    while (done < span.length) {
        const ssize_t got =
            ::pread(file.fd.get(), text.data() + done, span.length - done, static_cast<off_t>(span.offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            problem = got < 0 ? std::system_category().message(errno) : "the file is shorter than it was";
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    auto bytes = fromBase64(text);
    if (!bytes) {
        problem = "the picture stored there is no longer Base64";
    }
    return bytes;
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

// The place of the item's picture when the reader left it in the file.
std::optional<PictureSpan> storedSpan(const json& item, const StoredPictures* stored) {
    if (stored == nullptr) {
        return std::nullopt;
    }
    auto image = item.find("image");
    if (image == item.end() || !image->is_object()) {
        return std::nullopt;
    }
    auto value = image->find("_0");
    if (value == image->end() || !value->is_binary() || !value->get_binary().has_subtype()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(value->get_binary().subtype());
    if (index >= stored->found->spans.size()) {
        return std::nullopt;
    }
    return stored->found->spans[index];
}

std::optional<Clip> readClip(const json& element, std::string& problem, const StoredPictures* stored = nullptr) {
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
    const std::optional<PictureSpan> span = storedSpan(*item, stored);
    auto text = payload(*item, "text", malformed);
    auto image = span ? std::optional<std::string>(stored->file.substr(span->offset, span->length))
                      : payload(*item, "image", malformed);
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
        if (span) {
            clip.item = ClipItem::storedImage(
                *bytes,
                [opened = stored->opened, span = *span](std::string& why) { return readPicture(*opened, span, why); },
                stored->lost);
        } else {
            clip.item = ClipItem::image(std::move(*bytes));
        }
    }
    return clip;
}

std::optional<std::vector<Clip>> decodeFile(std::string_view bytes, std::string* problem, const std::atomic<bool>* stop,
                                            StoredPictures* stored) {
    std::string why;
    std::optional<std::vector<Clip>> result;
    json value;
    PictureSpans found;
    found.begin = bytes.data();
    StoppableReader reader(value, stop, stored != nullptr ? &found : nullptr);
    const char* end = bytes.data() + bytes.size();
    const bool parsed =
        json::sax_parse(TrackedIterator(bytes.data(), &found.reached), TrackedIterator(end, &found.reached), &reader);
    if (stored != nullptr) {
        stored->found = &found;
        stored->file = bytes;
    }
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
            auto clip = readClip(element, why, stored);
            if (!clip) {
                break;
            }
            clips.push_back(std::move(*clip));
        }
        if (clips.size() == value.size()) {
            result = std::move(clips);
        }
    }
    if (stored != nullptr) {
        stored->found = nullptr;
    }
    if (!result && problem != nullptr) {
        *problem = why;
    }
    return result;
}

// The file again, for reading pictures back later: only when it is still the size just read.
std::shared_ptr<const OpenedFile> openAsRead(const std::filesystem::path& path, std::size_t size) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) != size) {
        return nullptr;
    }
    return std::make_shared<const OpenedFile>(OpenedFile{std::move(fd)});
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
    return decodeFile(bytes, problem, stop, nullptr);
}

Loaded load(const std::filesystem::path& file, const std::function<std::time_t()>& now, const std::atomic<bool>* stop,
            ClipItem::Lost pictureLost) {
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
        // Large pictures stay in the file until they are shown or pasted, read back through a descriptor of the
        // very file read now; when it cannot be had, they are kept from the start.
        std::optional<StoredPictures> stored;
        if (auto opened = openAsRead(file, bytes->size())) {
            stored = StoredPictures{.file = {}, .found = nullptr, .opened = std::move(opened), .lost = pictureLost};
        }
        auto clips = decodeFile(*bytes, &loaded.problem, stop, stored ? &*stored : nullptr);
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
