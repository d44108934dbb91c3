#include "DeferredOverlays.h"

#include "Platform/Concurrency/PoolQueue.h"
#include "UI/Overlays/AppStripWidget.h"
#include "UI/Overlays/ClipWheelWidget.h"
#include "UI/Overlays/HudWidget.h"

#include <QImage>
#include <QPainter>

namespace ferlune {

namespace {

// Lays `widget` out and paints it into an image that is thrown away.
void renderOnce(QWidget& widget) {
    widget.ensurePolished();
    widget.adjustSize();
    QImage image(widget.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace

class DeferredOverlays::Hud final : public HudView {
public:
    explicit Hud(DeferredOverlays& owner) : owner_(owner) {}
    void setContent(const std::optional<HudImage>& image, const std::string& text,
                    std::optional<double> barValue) override {
        view().setContent(image, text, barValue);
    }
    std::optional<Rect> mainScreenVisibleFrame() override { return view().mainScreenVisibleFrame(); }
    void moveTo(Point topLeft) override { view().moveTo(topLeft); }
    bool isVisible() const override { return owner_.hudWidget_ && owner_.hudWidget_->isVisible(); }
    void orderFront() override { view().orderFront(); }
    void orderOut() override {
        if (owner_.hudWidget_) {
            owner_.hudWidget_->orderOut();
        }
    }
    void fadeOut(double seconds) override { view().fadeOut(seconds); }
    bool prefersReducedMotion() const override { return owner_.hudWidget().prefersReducedMotion(); }
    void announce(const std::string& text) override { view().announce(text); }

private:
    HudView& view() const { return owner_.hudWidget(); }
    DeferredOverlays& owner_;
};

class DeferredOverlays::Strip final : public AppStripView {
public:
    explicit Strip(DeferredOverlays& owner) : owner_(owner) {}
    void setContent(const std::vector<Item>& items, const std::string& label) override {
        view().setContent(items, label);
    }
    std::optional<Size> fittingSize() override { return view().fittingSize(); }
    std::optional<Rect> mainScreenVisibleFrame() override { return view().mainScreenVisibleFrame(); }
    void moveTo(Point topLeft) override { view().moveTo(topLeft); }
    void orderFront() override { view().orderFront(); }
    void orderOut() override {
        if (owner_.stripWidget_) {
            owner_.stripWidget_->orderOut();
        }
    }

private:
    AppStripView& view() const { return owner_.stripWidget(); }
    DeferredOverlays& owner_;
};

class DeferredOverlays::Wheel final : public ClipWheelView {
public:
    explicit Wheel(DeferredOverlays& owner) : owner_(owner) {}
    void setModel(const ClipWheelModel& model) override { view().setModel(model); }
    std::optional<Rect> mainScreenVisibleFrame() override { return view().mainScreenVisibleFrame(); }
    void moveTo(Point topLeft) override { view().moveTo(topLeft); }
    bool isVisible() const override { return owner_.wheelWidget_ && owner_.wheelWidget_->isVisible(); }
    void orderFront() override { view().orderFront(); }
    void orderOut() override {
        if (owner_.wheelWidget_) {
            owner_.wheelWidget_->orderOut();
        }
    }
    void fadeOut(double seconds) override { view().fadeOut(seconds); }

private:
    ClipWheelView& view() const { return owner_.wheelWidget(); }
    DeferredOverlays& owner_;
};

DeferredOverlays::DeferredOverlays(Executor* previews, Executor* main)
    : previews_(previews), main_(main), hudView_(std::make_unique<Hud>(*this)),
      stripView_(std::make_unique<Strip>(*this)), wheelView_(std::make_unique<Wheel>(*this)) {}

DeferredOverlays::~DeferredOverlays() = default;

HudView& DeferredOverlays::hud() {
    return *hudView_;
}

AppStripView& DeferredOverlays::strip() {
    return *stripView_;
}

ClipWheelView& DeferredOverlays::wheel() {
    return *wheelView_;
}

HudWidget& DeferredOverlays::hudWidget() {
    if (!hudWidget_) {
        hudWidget_ = std::make_unique<HudWidget>();
    }
    return *hudWidget_;
}

AppStripWidget& DeferredOverlays::stripWidget() {
    if (!stripWidget_) {
        stripWidget_ = std::make_unique<AppStripWidget>();
    }
    return *stripWidget_;
}

ClipWheelWidget& DeferredOverlays::wheelWidget() {
    if (!wheelWidget_) {
        if (main_ != nullptr) {
            // Not the previews' queue: a frame never waits there behind a screenshot being decoded. On Qt's pool,
            // whose threads Qt's painter would otherwise wake to share the drawing of every picture.
            wheelDrawing_ = std::make_unique<PoolQueue>(*main_);
        }
        wheelWidget_ = std::make_unique<ClipWheelWidget>(
            ClipWheelWidget::Services{.previews = previews_, .main = main_, .drawing = wheelDrawing_.get()});
    }
    return *wheelWidget_;
}

bool DeferredOverlays::made() const {
    return hudWidget_ && stripWidget_ && wheelWidget_;
}

void DeferredOverlays::warm() {
    const bool hudNew = !hudWidget_;
    HudWidget& hud = hudWidget();
    // The display's first and most frequent content: a level with its symbol. A display already in use keeps
    // what it shows.
    if (hudNew) {
        hud.setContent(HudImage{"speaker.wave.2.fill", {}}, "Volume", 50);
        renderOnce(hud);
    }
    if (!stripWidget_) {
        renderOnce(stripWidget());
    }
    if (!wheelWidget_) {
        renderOnce(wheelWidget());
    }
}

} // namespace ferlune
