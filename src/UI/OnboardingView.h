#pragma once

#include "Platform/Concurrency/Published.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace ferlune {

class PermissionMonitor;

// The first-run window's content: what Ferlune needs, a button that opens the setup help, and "Later" (while the
// permission is missing) or "Start the tutorial" (once it is there), both calling `done`.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(PermissionMonitor& permission, std::function<void()> done, QWidget* parent = nullptr);
    ~OnboardingView() override;

private:
    void refresh(bool trusted);

    PermissionMonitor& permission_;
    QLabel* text_ = nullptr;
    QPushButton* help_ = nullptr;
    QPushButton* done_ = nullptr;
    Subscription watch_;
};

} // namespace ferlune
