#pragma once

#include <algorithm>

namespace ferlune {

// How long to wait before trying again something that keeps failing (a sound server that is not there): `first`
// after the first failure, twice as long after each further one, never longer than `longest`, and `first` again
// once it worked.
class Backoff {
public:
    constexpr Backoff(double first, double longest) : first_(first), longest_(longest) {}

    // The wait before the next try after the failures so far; `first` with none.
    constexpr double delay() const {
        double delay = first_;
        for (int i = 1; i < failures_ && delay < longest_; ++i) {
            delay *= 2;
        }
        return std::min(delay, longest_);
    }
    constexpr void failed() { ++failures_; }
    constexpr void reset() { failures_ = 0; }
    constexpr int failures() const { return failures_; }

private:
    double first_;
    double longest_;
    int failures_ = 0;
};

} // namespace ferlune
