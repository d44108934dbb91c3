#pragma once

#include "Core/AccessGaps.h"
#include "Platform/Concurrency/Published.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QShortcut;
class QVBoxLayout;

namespace ferlune {

class PermissionMonitor;

// The first-run window's content: what Ferlune does, the steps to the access it lacks (named by what is actually
// missing), and, once the access is there, the way into the tutorial. It follows the permission monitor by itself and
// stores nothing. Main thread only.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 520;

    // `done` leaves the first-run window; the view knows nothing of what follows.
    OnboardingView(PermissionMonitor& permission, std::function<void()> done, QWidget* parent = nullptr);

    // The numbered steps for what is missing.
    static QStringList steps(const AccessGaps& gaps);
    // What works in a Wayland session and what does not; empty elsewhere.
    static QString sessionNote(const AccessGaps& gaps);
    // The line beside the check mark once nothing withholds access.
    static QString allSetText(const AccessGaps& gaps);

    // The button that Return presses in the state shown.
    QPushButton* defaultButton() const;

    // For tests and pictures.
    QPushButton* laterButton() const { return later_; }
    QPushButton* openSetupButton() const { return openSetup_; }
    QPushButton* startTutorialButton() const { return startTutorial_; }
    QLabel* allSetLabel() const { return allSet_; }
    QStringList shownSteps() const;

private:
    void showTrusted(bool trusted);
    void showSteps(const AccessGaps& gaps);

    PermissionMonitor& permission_;
    std::function<void()> done_;
    QVBoxLayout* steps_;
    QLabel* sessionNote_;
    QWidget* trustedPart_;
    QWidget* untrustedPart_;
    QLabel* allSet_;
    QPushButton* startTutorial_;
    QPushButton* later_;
    QPushButton* openSetup_;
};

} // namespace ferlune
