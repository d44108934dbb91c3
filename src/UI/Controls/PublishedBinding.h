#pragma once

#include "Platform/Concurrency/Published.h"

#include <QObject>

#include <functional>
#include <utility>

namespace ferlune {

// How every view shows published state and writes settings back:
// - A view reads the published value each time it refreshes and keeps no copy of the settings.
// - A refresh sets its widgets under QSignalBlocker, so showing a value never looks like a user's change.
// - Settings are written only from signals of user actions (clicked, idClicked, activated, actionTriggered, a
//   menu's triggered, a slider's sliderMoved/actionTriggered), never from valueChanged or currentIndexChanged.
// - A selection inside a list is kept by the element's id, never by its row.
//
// bindPublished calls `refresh` with the current value at once and after every later assignment, for as long as
// `owner` lives. The subscription is owned by a child object of `owner`, so it ends with the view.
inline void keepSubscription(QObject* owner, Subscription subscription) {
    class Holder : public QObject {
    public:
        Holder(QObject* parent, Subscription s) : QObject(parent), subscription_(std::move(s)) {}

    private:
        Subscription subscription_;
    };
    new Holder(owner, std::move(subscription));
}

template <typename T>
void bindPublished(QObject* owner, Published<T>& published, std::function<void(const T&)> refresh) {
    refresh(published.value());
    keepSubscription(owner, published.subscribe(std::move(refresh)));
}

} // namespace ferlune
