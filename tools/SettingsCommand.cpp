#include "Commands.h"

#include "GestureCore/Settings.h"
#include "GestureCore/SettingsIO.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

namespace ferlune::tool {

namespace {

constexpr const char* usage = R"(usage: ferlune-tool settings normalize FILE
       ferlune-tool settings load FILE
       ferlune-tool settings resolve FILE [--bundle ID] [--layer base|command|control] [--call]
)";

int fail(const std::string& message) {
    std::cerr << "ferlune-tool settings: " << message << "\n";
    return 2;
}

// The file's bytes, or none after a message naming the file and the reason.
std::optional<std::string> readFile(const std::string& path) {
    std::error_code ec;
    // A pipe is fine (a shell's process substitution hands one over); a folder would only fail later, vaguely.
    if (std::filesystem::is_directory(path, ec)) {
        std::cerr << "ferlune-tool settings: cannot read " << path << ": it is a folder\n";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "ferlune-tool settings: cannot read " << path << ": " << std::generic_category().message(errno)
                  << "\n";
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        std::cerr << "ferlune-tool settings: cannot read " << path << "\n";
        return std::nullopt;
    }
    return bytes.str();
}

// Decodes FILE without side effects: no copy aside, no defaults for a file that is missing or does not decode.
std::optional<Settings> decodeFile(const std::string& path) {
    auto bytes = readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return SettingsIO::decode(*bytes);
    } catch (const SettingsIO::DecodeError& e) {
        std::cerr << "ferlune-tool settings: " << path << ": " << e.what() << "\n";
        return std::nullopt;
    }
}

// Prints exactly the bytes the program writes to the settings file.
int printEncoded(const Settings& settings) {
    std::string bytes = SettingsIO::encode(settings);
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return std::cout ? 0 : 2;
}

int normalize(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].starts_with("--")) {
        return fail(args.empty() ? "normalize needs a FILE" : "normalize takes exactly one FILE and no options");
    }
    auto settings = decodeFile(args[0]);
    return settings ? printEncoded(*settings) : 2;
}

int load(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].starts_with("--")) {
        return fail(args.empty() ? "load needs a FILE" : "load takes exactly one FILE and no options");
    }
    SettingsIO::LoadResult result = SettingsIO::load(args[0]);
    if (result.status == SettingsIO::LoadStatus::undecodable || result.status == SettingsIO::LoadStatus::unreadable) {
        std::cerr << "ferlune-tool settings: " << args[0] << " was not used (" << result.problem << ")";
        if (result.copiedTo) {
            std::cerr << "; copied to " << result.copiedTo->string();
        }
        std::cerr << "; showing the defaults\n";
    }
    return printEncoded(result.settings);
}

int resolve(const std::vector<std::string>& args) {
    std::optional<std::string> file;
    std::optional<std::string> bundleID;
    Layer layer = Layer::base;
    bool call = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--bundle" || arg == "--layer") {
            if (i + 1 >= args.size()) {
                return fail(arg + " needs a value");
            }
            const std::string& value = args[++i];
            if (arg == "--bundle") {
                bundleID = value;
            } else if (auto parsed = fromRawValue<Layer>(value)) {
                layer = *parsed;
            } else {
                return fail("unknown layer \"" + value + "\" (base, command or control)");
            }
        } else if (arg == "--call") {
            call = true;
        } else if (arg.starts_with("--")) {
            return fail("unknown option \"" + arg + "\"");
        } else if (file) {
            return fail("resolve takes one FILE");
        } else {
            file = arg;
        }
    }
    if (!file) {
        return fail("resolve needs a FILE");
    }
    auto decoded = decodeFile(*file);
    if (!decoded) {
        return 2;
    }
    const Settings settings = call ? decoded->overlayingCallPreset() : *decoded;
    std::optional<std::string_view> bundle;
    if (bundleID) {
        bundle = *bundleID;
    }

    nlohmann::json actions = nlohmann::json::object();
    nlohmann::json activeSlots = nlohmann::json::array();
    const EnumSet<Slot> active = settings.activeSlots(bundle, layer);
    for (Slot slot : allCases<Slot>()) {
        actions[std::string(rawValue(slot))] = settings.action(slot, bundle, layer).toJson();
        if (active.contains(slot)) {
            activeSlots.push_back(std::string(rawValue(slot)));
        }
    }
    nlohmann::json stepMM = nlohmann::json::object();
    for (Edge edge : allCases<Edge>()) {
        stepMM[std::string(rawValue(edge))] = settings.stepMM(edge, bundle, layer);
    }
    nlohmann::json flickEdges = nlohmann::json::array();
    settings.flickEdges().forEach([&](Edge edge) { flickEdges.push_back(std::string(rawValue(edge))); });

    nlohmann::json out{
        {"actions", std::move(actions)},
        {"activeSlots", std::move(activeSlots)},
        {"stepMM", std::move(stepMM)},
        {"flickEdges", std::move(flickEdges)},
        {"usesAppVolume", settings.usesAppVolume()},
    };
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return std::cout ? 0 : 2;
}

} // namespace

int settingsCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << usage;
        return 2;
    }
    const std::string& sub = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (sub == "normalize") {
        return normalize(rest);
    }
    if (sub == "load") {
        return load(rest);
    }
    if (sub == "resolve") {
        return resolve(rest);
    }
    if (sub == "--help" || sub == "-h") {
        std::cerr << usage;
        return 0;
    }
    std::cerr << "ferlune-tool settings: unknown subcommand \"" << sub << "\"\n" << usage;
    return 2;
}

} // namespace ferlune::tool
