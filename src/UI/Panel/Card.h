#pragma once

#include <QWidget>

class QVBoxLayout;

namespace ferlune {

// The container of every card of the tray panel: its content padded on every side over a softly filled rounded
// rectangle, stretched to the panel's width.
class Card : public QWidget {
public:
    static constexpr int padding = 10;
    static constexpr int cornerRadius = 12;
    // The fill: the text colour at this opacity, so it suits light and dark themes alike.
    static constexpr double fillOpacity = 0.06;

    // Takes `content` as its child.
    explicit Card(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
};

} // namespace ferlune
