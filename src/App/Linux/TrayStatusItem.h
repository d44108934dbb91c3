#pragma once

#include "App/StatusItem.h"

#include <memory>

class QSystemTrayIcon;

namespace ferlune {

// The tray icon through Qt, shown at once. Make it only once a tray host is present (TrayHostWatch).
class TrayStatusItem final : public StatusItem {
public:
    TrayStatusItem();
    ~TrayStatusItem() override;

    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    QRect geometry() const override;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace ferlune
