#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace ferlune::pactl {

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

inline bool serverRunning() {
    return std::getenv("PULSE_SERVER") != nullptr && run("info").has_value();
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
        if (const auto index = run("load-module module-null-sink sink_name=" + name_ +
                                   " channels=2 channel_map=front-left,front-right")) {
            module_ = std::stoi(*index);
            run("set-default-sink " + name_);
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

} // namespace ferlune::pactl
