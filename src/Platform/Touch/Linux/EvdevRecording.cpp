#include "EvdevRecording.h"

#include <linux/input.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace ferlune {

namespace {

// A recording is outside input: every value is checked for shape and range instead of trusting the file.
struct BadRecording {
    std::string message;
};

template <typename Int> Int integer(const YAML::Node& node, const std::string& what) {
    if (!node.IsScalar()) {
        throw BadRecording{what + " is not a number"};
    }
    long long value = 0;
    try {
        value = node.as<long long>();
    } catch (const YAML::Exception&) {
        throw BadRecording{what + " is not a whole number: \"" + node.Scalar() + "\""};
    }
    if (value < static_cast<long long>(std::numeric_limits<Int>::min()) ||
        value > static_cast<long long>(std::numeric_limits<Int>::max())) {
        throw BadRecording{what + " is out of range: " + node.Scalar()};
    }
    return static_cast<Int>(value);
}

YAML::Node mapEntry(const YAML::Node& map, const char* key, const std::string& where) {
    if (!map.IsMap()) {
        throw BadRecording{where + " is not a mapping"};
    }
    const YAML::Node value = map[key];
    if (!value) {
        throw BadRecording{where + " has no \"" + key + "\""};
    }
    return value;
}

std::set<int> codeList(const YAML::Node& node, const std::string& what) {
    std::set<int> codes;
    if (!node || node.IsNull()) {
        return codes;
    }
    if (!node.IsSequence()) {
        throw BadRecording{what + " is not a list"};
    }
    for (const auto& code : node) {
        codes.insert(integer<std::uint16_t>(code, what));
    }
    return codes;
}

EvdevDeviceDescription readDescription(const YAML::Node& evdev) {
    EvdevDeviceDescription d;
    const YAML::Node name = mapEntry(evdev, "name", "the device's evdev block");
    if (!name.IsScalar()) {
        throw BadRecording{"the device name is not text"};
    }
    d.name = name.Scalar();
    const YAML::Node id = mapEntry(evdev, "id", "the device's evdev block");
    if (!id.IsSequence() || id.size() < 3) {
        throw BadRecording{"the device id is not a list [bus, vendor, product, version]"};
    }
    d.bus = integer<std::uint16_t>(id[0], "the device's bus");
    d.vendor = integer<std::uint16_t>(id[1], "the device's vendor");
    d.product = integer<std::uint16_t>(id[2], "the device's product");

    if (const YAML::Node codes = evdev["codes"]; codes && !codes.IsNull()) {
        if (!codes.IsMap()) {
            throw BadRecording{"the device's codes are not a mapping"};
        }
        for (const auto& entry : codes) {
            const int type = integer<std::uint16_t>(entry.first, "an event type in codes");
            const std::set<int> list = codeList(entry.second, "the codes of event type " + entry.first.Scalar());
            if (type == EV_KEY) {
                d.keys = list;
            } else if (type == EV_REL) {
                d.relativeAxes = list;
            }
        }
    }
    const YAML::Node absinfo = evdev["absinfo"];
    if (absinfo && !absinfo.IsNull()) {
        if (!absinfo.IsMap()) {
            throw BadRecording{"the device's absinfo is not a mapping"};
        }
        for (const auto& entry : absinfo) {
            const int code = integer<std::uint16_t>(entry.first, "an absinfo code");
            const std::string what = "absinfo of code " + std::to_string(code);
            if (!entry.second.IsSequence() || entry.second.size() != 5) {
                throw BadRecording{what + " is not [min, max, fuzz, flat, resolution]"};
            }
            d.axes[code] =
                EvdevAxis{integer<std::int32_t>(entry.second[0], what), integer<std::int32_t>(entry.second[1], what),
                          integer<std::int32_t>(entry.second[2], what), integer<std::int32_t>(entry.second[3], what),
                          integer<std::int32_t>(entry.second[4], what)};
        }
    }
    d.properties = codeList(evdev["properties"], "the device's properties");
    return d;
}

void readUdev(const YAML::Node& device, EvdevDeviceDescription& d) {
    const YAML::Node udev = device["udev"];
    if (!udev || !udev.IsMap()) {
        return;
    }
    const YAML::Node properties = udev["properties"];
    if (!properties || !properties.IsSequence()) {
        return;
    }
    d.udevTouchpad = false;
    for (const auto& property : properties) {
        if (property.IsScalar() && property.Scalar() == "ID_INPUT_TOUCHPAD=1") {
            d.udevTouchpad = true;
        }
    }
}

// A first pass over the YAML events before any node is built: an alias repeats a whole subtree wherever it is
// used, so a few kilobytes could stand for millions of events. Recordings never use them.
class AliasRefuser final : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
        throw BadRecording{"line " + std::to_string(mark.line + 1) + " uses a YAML alias, which recordings never do"};
    }
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
    void OnMapEnd() override {}
};

void refuseAliases(const std::string& yaml) {
    std::istringstream in(yaml);
    YAML::Parser parser(in);
    AliasRefuser refuser;
    // Only the first document, the one YAML::Load reads: on some malformed input the parser would report further
    // empty documents without end.
    parser.HandleNextDocument(refuser);
}

std::vector<EvdevRecording::Event> readEvents(const YAML::Node& device) {
    std::vector<EvdevRecording::Event> result;
    const YAML::Node list = device["events"];
    if (!list || list.IsNull()) {
        return result;
    }
    if (!list.IsSequence()) {
        throw BadRecording{"the device's events are not a list"};
    }
    std::size_t index = 0;
    for (const auto& group : list) {
        ++index;
        // Entries other than evdev ones (libinput's own events, added on request) carry nothing for us.
        if (!group.IsMap() || !group["evdev"]) {
            continue;
        }
        const YAML::Node frame = group["evdev"];
        if (!frame.IsSequence()) {
            throw BadRecording{"event group " + std::to_string(index) + " is not a list"};
        }
        for (const auto& event : frame) {
            const std::string what = "an event of group " + std::to_string(index);
            if (!event.IsSequence() || event.size() != 5) {
                throw BadRecording{what + " is not [sec, usec, type, code, value]"};
            }
            if (result.size() == EvdevRecording::maxEvents) {
                throw BadRecording{"the recording holds more than " + std::to_string(EvdevRecording::maxEvents) +
                                   " events"};
            }
            result.push_back({integer<std::int64_t>(event[0], what), integer<std::int64_t>(event[1], what),
                              integer<std::uint16_t>(event[2], what), integer<std::uint16_t>(event[3], what),
                              integer<std::int32_t>(event[4], what)});
        }
    }
    return result;
}

} // namespace

std::variant<EvdevRecording, std::string> EvdevRecording::parseFirstDevice(const std::string& yaml) {
    try {
        refuseAliases(yaml);
        const YAML::Node root = YAML::Load(yaml);
        const YAML::Node devices = mapEntry(root, "devices", "the recording");
        if (!devices.IsSequence() || devices.size() == 0) {
            return std::string("the recording holds no device");
        }
        const YAML::Node device = devices[0];
        EvdevRecording recording;
        if (const YAML::Node node = device["node"]; node && node.IsScalar()) {
            recording.node = node.Scalar();
        }
        recording.description = readDescription(mapEntry(device, "evdev", "the first device"));
        readUdev(device, recording.description);
        recording.events = readEvents(device);
        return recording;
    } catch (const BadRecording& bad) {
        return bad.message;
    } catch (const YAML::Exception& error) {
        return std::string("not a readable recording: ") + error.what();
    }
}

std::variant<EvdevRecording, std::string> EvdevRecording::readFirstDevice(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return "cannot open \"" + path.string() + "\"";
    }
    // Read in pieces up to the bound, so that neither a huge file nor one that claims a huge size is taken whole.
    std::string contents;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        contents.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (contents.size() > maxFileBytes) {
            return "\"" + path.string() + "\" is larger than " + std::to_string(maxFileBytes >> 20) +
                   " MiB, more than any recording";
        }
    }
    if (file.bad()) {
        return "cannot read \"" + path.string() + "\"";
    }
    return parseFirstDevice(contents);
}

} // namespace ferlune
