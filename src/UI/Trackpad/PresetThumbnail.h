#pragma once

#include "GestureCore/SlotMap.h"

#include <QWidget>

namespace ferlune {

// A miniature of a preset's eight slot actions: a 3 × 3 grid around an empty middle, a symbol for every slot
// that does something and a dot for the others. One accessibility element, named by its summary.
class PresetThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit PresetThumbnail(double width, QWidget* parent = nullptr);

    void setSlots(const SlotMap& slots);
    const SlotMap& slotTable() const { return slots_; }

    // "Left edge: Volume, Right edge: Brightness, …" for every slot whose kind is not none.
    static QString summary(const SlotMap& slots);
    // Where a slot's mark stands, as fractions of the thumbnail's width and height.
    static QPointF markPosition(Slot slot);
    // The slot whose mark is under `point`, if any.
    std::optional<Slot> slotAt(const QPointF& point) const;

    double cornerRadius() const { return 0.14 * height(); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double width_;
    SlotMap slots_;
};

} // namespace ferlune
