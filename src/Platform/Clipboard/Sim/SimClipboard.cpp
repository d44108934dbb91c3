#include "SimClipboard.h"

namespace ferlune {

std::vector<std::string> SimClipboard::types() {
    ++reads;
    std::vector<std::string> names;
    for (const auto& [type, bytes] : contents) {
        names.push_back(type);
    }
    return names;
}

std::optional<std::string> SimClipboard::text() {
    ++reads;
    auto found = contents.find(textType);
    return found == contents.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::string> SimClipboard::data(const std::string& type) {
    ++reads;
    auto found = contents.find(type);
    return found == contents.end() ? std::nullopt : std::optional(found->second);
}

void SimClipboard::writeText(const std::string& text) {
    ++writes;
    contents = {{textType, text}};
    ++count;
    changed();
}

void SimClipboard::writePng(const std::string& bytes) {
    ++writes;
    contents = {{pngType, bytes}};
    ++count;
    changed();
}

void SimClipboard::copy(std::map<std::string, std::string> newContents) {
    contents = std::move(newContents);
    ++count;
    changed();
}

bool SimClipboard::watchChanges(std::function<void()> changedHandler) {
    if (!announcesChanges) {
        return false;
    }
    changed_ = std::move(changedHandler);
    return true;
}

void SimClipboard::changed() {
    if (changed_) {
        changed_();
    }
}

} // namespace ferlune
