#pragma once

#include "EngineEvent.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace ferlune {

// The events of one frame, in order. Most frames yield none and nearly all at most a few, so they are kept
// inline; only a frame with more than inlineCapacity events (a long jump on a short step) spills to the heap.
// A frame without events therefore never allocates.
class EngineEvents {
public:
    static constexpr std::size_t inlineCapacity = 8;

    EngineEvents() = default;
    EngineEvents(std::initializer_list<EngineEvent> events) {
        for (const EngineEvent& e : events) {
            push_back(e);
        }
    }

    void push_back(const EngineEvent& event) {
        if (!spilled_ && size_ < inlineCapacity) {
            inline_[size_++] = event;
            return;
        }
        if (!spilled_) {
            heap_.reserve(inlineCapacity * 2);
            heap_.assign(inline_.begin(), inline_.end());
            spilled_ = true;
        }
        heap_.push_back(event);
        ++size_;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const EngineEvent* begin() const { return spilled_ ? heap_.data() : inline_.data(); }
    const EngineEvent* end() const { return begin() + size_; }
    const EngineEvent& operator[](std::size_t i) const { return begin()[i]; }

    friend bool operator==(const EngineEvents& a, const EngineEvents& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::array<EngineEvent, inlineCapacity> inline_{};
    std::vector<EngineEvent> heap_;
    std::size_t size_ = 0;
    bool spilled_ = false;
};

// Readable form for test failures, e.g. "[edgeBegan(left), edgeStep(left, +1)]".
std::ostream& operator<<(std::ostream& out, const EngineEvents& events);

} // namespace ferlune
