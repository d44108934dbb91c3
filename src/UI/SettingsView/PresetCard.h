#pragma once

#include "GestureCore/SlotMap.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace ferlune {

class ElidedLabel;
class PresetThumbnail;

// One preset as a clickable card: its symbol in a disc, its name, a check mark when it is the current setup, a
// miniature of its eight slots and, for built-in presets, a three-line description. A click emits `clicked`.
class PresetCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int thumbnailWidth = 150;
    static constexpr int minimumWidth = 180;

    PresetCard(const QString& title, const QString& symbol, const std::optional<QString>& subtitle,
               QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSymbol(const QString& symbol);
    void setSlotTable(const SlotMap& slots);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QString title() const;
    // The check mark shown while selected, and the corner button when there is one (for tests and pictures).
    QWidget* checkMark() const;
    QWidget* cornerButton() const { return corner_; }
    // The description as shown; null for a card without one.
    QLabel* subtitleLabel() const { return subtitle_; }
    ElidedLabel* titleLabel() const { return title_; }
    // A small button laid over the card's top-right corner, 8 points in.
    void setCornerButton(QWidget* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshLook();

    QString symbol_;
    bool selected_ = false;
    QHBoxLayout* header_;
    QLabel* disc_;
    ElidedLabel* title_;
    QLabel* check_;
    PresetThumbnail* thumbnail_;
    QLabel* subtitle_ = nullptr;
    QWidget* corner_ = nullptr;
};

} // namespace ferlune
