#pragma once

#include "Platform/Concurrency/Published.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QShortcut;

namespace ferlune {

class PermissionMonitor;

// The first-run window's content: what Ferlune does, how to give it access to the trackpad, and, once the access
// is there, the way into the tutorial. It follows the permission monitor by itself and stores nothing. Main
// thread only.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 520;

    // `done` leaves the first-run window; the view knows nothing of what follows.
    OnboardingView(PermissionMonitor& permission, std::function<void()> done, QWidget* parent = nullptr);

    // The button that Return presses in the state shown.
    QPushButton* defaultButton() const;

    // For tests and pictures.
    QPushButton* laterButton() const { return later_; }
    QPushButton* openSetupButton() const { return openSetup_; }
    QPushButton* startTutorialButton() const { return startTutorial_; }
    QLabel* allSetLabel() const { return allSet_; }

private:
    void showTrusted(bool trusted);

    PermissionMonitor& permission_;
    std::function<void()> done_;
    QWidget* trustedPart_;
    QWidget* untrustedPart_;
    QLabel* allSet_;
    QPushButton* startTutorial_;
    QPushButton* later_;
    QPushButton* openSetup_;
};

} // namespace ferlune
