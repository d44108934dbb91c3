#pragma once

#include "StepLog.h"

#include "Platform/Audio/OutputVolume.h"
#include "Platform/Keys/KeyboardOutput.h"
#include "Platform/Overlays/HudView.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace ferlune::bench {

// The real default output, with each level request logged against the frame that led to it.
class TimedOutputVolume final : public OutputVolume {
public:
    TimedOutputVolume(OutputVolume& inner, StepLog& log) : inner_(inner), log_(log) {}

    std::optional<State> state() override { return inner_.state(); }
    bool setLevel(double level) override {
        const std::size_t step = log_.volumeRequest(currentTrace, level, monotonicNow());
        const bool ok = inner_.setLevel(level);
        log_.volumeAnswered(step, monotonicNow(), ok);
        return ok;
    }
    bool setMuted(bool muted) override { return inner_.setMuted(muted); }
    SoundServerState serverState() override { return inner_.serverState(); }
    std::optional<State> keptState() override { return inner_.keptState(); }
    std::optional<SentSteps> sendSteps(std::span<const Step> presses) override {
        const Nanos start = monotonicNow();
        auto sent = inner_.sendSteps(presses);
        if (!sent) {
            return std::nullopt;
        }
        const std::size_t step = log_.volumeRequest(currentTrace, sent->target.level, start);
        return SentSteps{sent->target, [this, step, answer = std::move(sent->answer)] {
                             const auto state = answer();
                             log_.volumeAnswered(step, monotonicNow(), state.has_value());
                             return state;
                         }};
    }

private:
    OutputVolume& inner_;
    StepLog& log_;
};

// XTest keys, with each press logged once its release has been posted and flushed.
class TimedKeyboardOutput final : public KeyboardOutput {
public:
    TimedKeyboardOutput(KeyboardOutput& inner, StepLog& log) : inner_(inner), log_(log) {}

    bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) override {
        const Nanos start = monotonicNow();
        const bool ok = inner_.postKey(keyCode, flags, down);
        if (down) {
            log_.keyDown(start);
        } else {
            log_.keyUp(currentTrace, monotonicNow());
        }
        return ok;
    }

private:
    KeyboardOutput& inner_;
    StepLog& log_;
};

// Stamps the end of each repaint of a window: the widget's update requests and the window's exposures are
// handled here (as they would be without the filter) and logged when they return, the backing store flushed.
class PaintProbe final : public QObject {
public:
    explicit PaintProbe(StepLog& log) : log_(log) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose) {
            return false;
        }
        const bool handled = watched->event(event);
        log_.painted(monotonicNow());
        return handled;
    }

private:
    StepLog& log_;
};

// The on-screen display's real window, with the content it is given and its repaints logged.
class TimedHudView final : public HudView {
public:
    // `widget` gives the display's window once it is made.
    TimedHudView(HudView& inner, std::function<QWidget*()> widget, StepLog& log)
        : inner_(inner), widget_(std::move(widget)), log_(log), probe_(log) {}

    void setContent(const std::optional<HudImage>& image, const std::string& text,
                    std::optional<double> barValue) override {
        inner_.setContent(image, text, barValue);
        watch();
        log_.hudContent(currentTrace, monotonicNow());
    }
    std::optional<Rect> mainScreenVisibleFrame() override { return inner_.mainScreenVisibleFrame(); }
    void moveTo(Point topLeft) override { inner_.moveTo(topLeft); }
    bool isVisible() const override { return inner_.isVisible(); }
    void orderFront() override {
        inner_.orderFront();
        watch();
    }
    void orderOut() override { inner_.orderOut(); }
    void fadeOut(double seconds) override { inner_.fadeOut(seconds); }
    bool prefersReducedMotion() const override { return inner_.prefersReducedMotion(); }
    void announce(const std::string& text) override { inner_.announce(text); }

private:
    // The widget's update requests from when it exists, its window's exposures from when that exists.
    void watch() {
        QWidget* widget = widget_();
        if (widget == nullptr) {
            return;
        }
        if (!widgetWatched_) {
            widget->installEventFilter(&probe_);
            widgetWatched_ = true;
        }
        if (!windowWatched_ && widget->windowHandle() != nullptr) {
            widget->windowHandle()->installEventFilter(&probe_);
            windowWatched_ = true;
        }
    }

    HudView& inner_;
    std::function<QWidget*()> widget_;
    StepLog& log_;
    PaintProbe probe_;
    bool widgetWatched_ = false;
    bool windowWatched_ = false;
};

} // namespace ferlune::bench
