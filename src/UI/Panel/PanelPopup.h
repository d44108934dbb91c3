#pragma once

#include <QWidget>

#include <optional>

namespace ferlune {

class PanelView;

// The tray panel's window: a frameless popup that opens beside the tray icon (at the pointer when the tray tells
// nothing of its icon), capped to the screen's height, and closes on a click elsewhere, on Escape, before any
// modal dialog opens, or on the next click on the icon. It hosts the PanelView, which lives on with it, inside a
// one-pixel border that sets it off from whatever lies behind. It casts no shadow: without a compositor a
// translucent shadow would show as an opaque dark frame.
class PanelPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int border = 1;
    // The border's colour: the text colour faded over the window, so it reads on light and dark themes alike.
    static QColor borderColor(const QPalette& palette);

    explicit PanelPopup(PanelView* view, QWidget* parent = nullptr);
    ~PanelPopup() override;

    // Opens beside `icon` (desktop coordinates), or closes when open.
    void toggle(std::optional<QRect> icon);
    void openAt(std::optional<QRect> icon);
    PanelView* view() const { return view_; }

Q_SIGNALS:
    void opened();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();

    PanelView* view_;
    std::optional<QRect> icon_;
};

} // namespace ferlune
