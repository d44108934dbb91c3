#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ferlune {

// Keeps a subscription alive; destroying or resetting it unsubscribes. Safe to destroy after the value it
// subscribed to is gone.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (cancel_) {
            std::exchange(cancel_, nullptr)();
        }
    }

private:
    std::function<void()> cancel_;
};

// A value published to the views: read, replaced and observed on the main thread only (no locking). Every
// assignment notifies the observers, in the order they subscribed, also when the value did not change; callers
// that publish only changes compare first. Observers may subscribe or unsubscribe while being notified: one
// removed during a notification is not called again, one added is called from the next assignment on.
template <typename T> class Published {
public:
    using Observer = std::function<void(const T&)>;

    Published() = default;
    explicit Published(T initial) : value_(std::move(initial)) {}

    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return value_; }

    void set(T value) {
        value_ = std::move(value);
        // A copy, so that an observer that subscribes or unsubscribes does not invalidate the walk.
        const std::vector<std::shared_ptr<Entry>> current = entries_;
        for (const auto& entry : current) {
            if (entry->active) {
                entry->observer(value_);
            }
        }
    }

    // `observer` is called with the new value after every assignment, until the subscription is dropped.
    [[nodiscard]] Subscription subscribe(Observer observer) {
        auto entry = std::make_shared<Entry>(Entry{std::move(observer), true});
        entries_.push_back(entry);
        std::weak_ptr<Registry> registry = registry_;
        return Subscription([registry, weakEntry = std::weak_ptr<Entry>(entry)] {
            auto owner = registry.lock();
            auto gone = weakEntry.lock();
            if (!owner || !gone) {
                return;
            }
            gone->active = false;
            auto& list = owner->self->entries_;
            std::erase(list, gone);
        });
    }

    std::size_t observerCount() const { return entries_.size(); }

private:
    struct Entry {
        Observer observer;
        bool active;
    };
    // Lets a subscription outlive the value: it holds the registry weakly and does nothing once it is gone.
    struct Registry {
        Published* self;
    };

    T value_{};
    std::vector<std::shared_ptr<Entry>> entries_;
    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>(Registry{this});
};

} // namespace ferlune
