#pragma once

#include <functional>
#include <memory>

namespace ferlune {

// The life of an object that posts work to queues, as Qt's context objects give it: work posted with the object's
// lifetime (Executor::post) does nothing once the lifetime has ended. The object owns one, ends it as it goes
// (the destructor ends it at the latest; a destructor that must stop work on another queue first ends it there),
// and captures `this` in the work without checking anything itself.
class Lifetime {
public:
    // What posted work holds: it tells whether the lifetime still lasts, and copies freely across threads.
    class Token {
    public:
        Token() = default;
        // True while the lifetime lasts; work that asks at its start and finds it true may use its object to the
        // end, as long as the object is ended on the thread that runs the work.
        bool alive() const { return !alive_.expired(); }
        // `work` that does nothing once the lifetime has ended: a callback handed to something that may call it
        // after the lifetime's object went.
        std::function<void()> guard(std::function<void()> work) const {
            return [alive = alive_, work = std::move(work)] {
                if (!alive.expired()) {
                    work();
                }
            };
        }

    private:
        friend class Lifetime;
        explicit Token(std::weak_ptr<const int> alive) : alive_(std::move(alive)) {}
        std::weak_ptr<const int> alive_;
    };

    Lifetime() = default;
    ~Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // The token of this lifetime; posted work takes it.
    Token token() const { return Token(alive_); }
    operator Token() const { return token(); }
    std::function<void()> guard(std::function<void()> work) const { return token().guard(std::move(work)); }
    // From now on every token says the object is gone.
    void end() { alive_.reset(); }

private:
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

} // namespace ferlune
