#include "SimClipboard.h"

namespace ferlune {

namespace {

class SimOffer final : public ClipboardOffer {
public:
    explicit SimOffer(SimClipboard& clipboard) : clipboard_(clipboard) {}

    std::optional<std::vector<std::string>> types() override {
        ++clipboard_.reads;
        std::vector<std::string> names;
        for (const auto& [type, bytes] : clipboard_.contents) {
            names.push_back(type);
        }
        return names;
    }
    Read text(std::size_t limit) override { return take(SimClipboard::textType, limit); }
    Read image(std::size_t limit) override {
        Read png = take(Clipboard::pngType, limit);
        return png.outcome == Outcome::absent ? take(SimClipboard::tiffType, limit) : png;
    }

private:
    Read take(const char* type, std::size_t limit) {
        ++clipboard_.reads;
        auto found = clipboard_.contents.find(type);
        if (found == clipboard_.contents.end()) {
            return {};
        }
        if (found->second.size() >= limit) {
            return {Outcome::tooLarge, {}};
        }
        return {Outcome::read, found->second};
    }

    SimClipboard& clipboard_;
};

} // namespace

void SimClipboard::read(std::function<void(ClipboardOffer&)> work) {
    SimOffer offer(*this);
    work(offer);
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
