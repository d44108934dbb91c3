#pragma once

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace ferlune::pactl {

std::optional<std::string> run(const std::string& arguments);

// Loads a module and answers its index; -1 when that fails. A server may refuse a name whose module is still
// being unloaded (PipeWire unloads after answering), so a refusal is tried again for a while.
inline int loadModule(const std::string& arguments) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        const auto output = run("load-module " + arguments);
        if (output && !output->empty() && std::isdigit(static_cast<unsigned char>(output->front())) != 0) {
            return static_cast<int>(std::stol(*output));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// Runs a pactl command line and returns its output; none when it fails.
inline std::optional<std::string> run(const std::string& arguments) {
    const std::string command = "pactl " + arguments + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        output += buffer;
    }
    if (::pclose(pipe.release()) != 0) {
        return std::nullopt;
    }
    return output;
}

// Waits for the server to show what a client asked for (a client registers a moment after it starts, a change a
// moment after it is asked): asks `condition` every 50 ms, about five seconds at the most. Not more often, as each
// ask may run pactl.
inline bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 100; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

inline bool serverRunning() {
    return std::getenv("PULSE_SERVER") != nullptr && run("info").has_value();
}

// Makes `sink` the default output and waits until the server says it is. PipeWire's session manager picks the
// default after the request and, busy with a sink made a moment before, may keep the former one: the request is
// made again until the choice holds. False when it never does.
inline bool makeDefaultSink(const std::string& sink) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        run("set-default-sink " + sink);
        for (int look = 0; look < 5; ++look) {
            if (run("get-default-sink").value_or("") == sink + "\n") {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return false;
}

// The properties of a sound card's device, which only hardware carries.
inline const std::string cardProperties = "device.api=alsa device.class=sound";

// The module arguments of an input that stands for a microphone: a pipe source reading `fifo`, with `properties`
// (such as cardProperties) among its own.
inline std::string microphoneModule(const std::string& name, const std::string& fifo, const std::string& properties) {
    return "module-pipe-source source_name=" + name + " file=" + fifo + " 'source_properties=\"" + properties + "\"'";
}

// The raw volumes (65536 = 100 %) of every channel of `sink`, as pactl reports them.
inline std::vector<long> channelVolumes(const std::string& sink) {
    std::vector<long> volumes;
    const auto text = run("get-sink-volume " + sink).value_or("");
    const std::string firstLine = text.substr(0, text.find('\n'));
    static const std::regex channel(R"(: (\d+) /)");
    for (std::sregex_iterator it(firstLine.begin(), firstLine.end(), channel), end; it != end; ++it) {
        volumes.push_back(std::stol((*it)[1]));
    }
    return volumes;
}

// A stereo null sink made the default output for the life of the object. Null sinks start at 100 %.
class NullSink {
public:
    explicit NullSink(std::string name) : name_(std::move(name)) {
        module_ = loadModule("module-null-sink sink_name=" + name_ + " channels=2 channel_map=front-left,front-right");
        if (module_ >= 0) {
            makeDefaultSink(name_);
        }
    }
    ~NullSink() {
        if (module_ >= 0) {
            run("unload-module " + std::to_string(module_));
        }
    }
    NullSink(const NullSink&) = delete;
    NullSink& operator=(const NullSink&) = delete;

    bool loaded() const { return module_ >= 0; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int module_ = -1;
};

// A loaded module, unloaded with the object; `index` is none when loading failed.
class Module {
public:
    explicit Module(const std::string& arguments) : index_(loadModule(arguments)) {}
    ~Module() { unload(); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return index_ >= 0; }
    void unload() {
        if (index_ >= 0) {
            run("unload-module " + std::to_string(index_));
            index_ = -1;
        }
    }

private:
    int index_ = -1;
};

// One playback stream as `pactl list sink-inputs` shows it.
struct SinkInput {
    int index = -1;
    long pid = 0;
    std::string applicationID;
    // Percent of every channel.
    std::vector<int> percent;
    // The index of the sink it plays on.
    int sink = -1;
    bool muted = false;
};

inline std::vector<SinkInput> sinkInputs() {
    std::vector<SinkInput> inputs;
    const auto text = run("list sink-inputs").value_or("");
    static const std::regex header(R"(^Sink Input #(\d+))");
    static const std::regex volume(R"(^\s*Volume: (.*))");
    static const std::regex percent(R"((\d+)%)");
    static const std::regex pid(R"re(application\.process\.id = "(\d+)")re");
    static const std::regex app(R"re(application\.id = "([^"]*)")re");
    static const std::regex sink(R"(^\s*Sink: (\d+))");
    static const std::regex mute(R"(^\s*Mute: (yes|no))");
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        std::smatch match;
        if (std::regex_search(line, match, header)) {
            inputs.push_back({std::stoi(match[1]), 0, "", {}, -1, false});
        } else if (inputs.empty()) {
            continue;
        } else if (std::regex_search(line, match, volume) && inputs.back().percent.empty()) {
            const std::string values = match[1];
            for (std::sregex_iterator it(values.begin(), values.end(), percent), none; it != none; ++it) {
                inputs.back().percent.push_back(std::stoi((*it)[1]));
            }
        } else if (std::regex_search(line, match, sink)) {
            inputs.back().sink = static_cast<int>(std::stol(match[1]));
        } else if (std::regex_search(line, match, mute)) {
            inputs.back().muted = match[1] == "yes";
        } else if (std::regex_search(line, match, pid)) {
            inputs.back().pid = std::stol(match[1]);
        } else if (std::regex_search(line, match, app)) {
            inputs.back().applicationID = match[1];
        }
    }
    return inputs;
}

// The levels of the streams whose application.id is `applicationID`, in percent of the first channel, in the
// server's order.
inline std::vector<int> levelsOf(const std::string& applicationID) {
    std::vector<int> levels;
    for (const auto& input : sinkInputs()) {
        if (input.applicationID == applicationID && !input.percent.empty()) {
            levels.push_back(input.percent.front());
        }
    }
    return levels;
}

// The playback streams of one application id.
inline std::vector<SinkInput> streamsOf(const std::string& applicationID) {
    auto inputs = sinkInputs();
    std::erase_if(inputs, [&](const SinkInput& input) { return input.applicationID != applicationID; });
    return inputs;
}

// The index of a sink; -1 when there is none of that name.
inline int sinkIndex(const std::string& name) {
    const auto text = run("list short sinks").value_or("");
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        const auto tab = line.find('\t');
        if (tab != std::string::npos && line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1) == name) {
            return std::stoi(line.substr(0, tab));
        }
    }
    return -1;
}

} // namespace ferlune::pactl
