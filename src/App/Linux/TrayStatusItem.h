#pragma once

#include "App/StatusItem.h"

#include <memory>
#include <optional>

class QSystemTrayIcon;

namespace ferlune {

// The icon in an XEmbed tray, through Qt's own tray code, shown with its first picture. Make it only once such a
// tray is there (TrayHostWatch): Qt settles on a kind of tray when the first icon is made. A right click opens the
// panel, as a left click does; the panel has "Settings…" and "Quit".
class TrayStatusItem final : public StatusItem {
public:
    TrayStatusItem();
    ~TrayStatusItem() override;

    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    QRect geometry() const override;
    // The foreground colour the tray announces (_NET_SYSTEM_TRAY_COLORS on the tray's window), else the rimmed ink.
    // The tray's window is watched from then on: onInkChanged runs when it announces other colours.
    StatusIcon::Ink ink() const override;
    // That announced colour, read from the X server now; none when the tray announces none.
    static std::optional<QColor> announcedForeground();

private:
    class ColourWatch;

    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<ColourWatch> colours_;
};

// The icon for a tray of `kind`: served on the bus for a StatusNotifier host, through Qt for an XEmbed tray.
std::unique_ptr<StatusItem> makeStatusItem(TrayKind kind);

} // namespace ferlune
