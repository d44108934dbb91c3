#pragma once

#include "Core/ProblemList.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/RunningApp.h"
#include "UI/Trackpad/SlotMenu.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class AppVolume;
class ClipboardHistory;
class Coordinator;
class LoginItem;
class MicBadgeController;
class OutputMuteWatch;
class PermissionMonitor;
class SettingsStore;
class StatusItem;
class TrayHostWatch;
enum class TrayKind;
class UserDefaults;
namespace SettingsWindow {
class EmptyClipboardHistory;
} // namespace SettingsWindow

// Owner of everything that lives from launch to quit on the application side: it wires the store, the
// coordinator, the permission monitor and the login item together, keeps the tray icon current, opens and closes
// the panel and the windows, turns the live monitor on and off as views come and go, and saves at quit.
// Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // What the desktop gives the delegate and its windows; the platform's root hands it out.
    struct Desktop {
        AppVolume& appVolume;
        OutputMuteWatch& muteWatch;
        TrayHostWatch& trayHost;
        // Makes the tray icon for a tray of the given kind; called when a tray host comes, and again when one of
        // the other kind replaces it.
        std::function<std::unique_ptr<StatusItem>(TrayKind)> makeStatusItem;
        // What the desktop has: the tutorial practises only the edges whose kind it can run.
        EnumSet<DesktopFacility> facilities = EnumSet<DesktopFacility>::all();
        // The desktop entry's Name= of a running application, by identifier (the panel's volume card).
        std::function<std::optional<std::string>(const std::string&)> runningName = {};
        // The clips the settings window shows; none: an empty history.
        ClipboardHistory* clipboardHistory = nullptr;
        // The settings window's slot choosers (dialogs, shortcuts, what is available) and the desktop's
        // applications; empty: none offered, and applications show by their identifiers.
        SlotMenuServices slotMenus = {};
        std::function<std::vector<RunningApp>()> runningApps = {};
        std::function<std::optional<DesktopEntry>(const std::string&)> installedApp = {};
    };

    struct Services {
        Executor& main;
        SettingsStore& store;
        Coordinator& coordinator;
        PermissionMonitor& permission;
        LoginItem& login;
        UserDefaults& defaults;
        Desktop desktop;
        // Ends the application's run loop (the panel's "Quit").
        std::function<void()> quit;
        // Where the screenshot launch writes its pictures; none for a normal launch.
        std::optional<std::filesystem::path> shotsFolder = std::nullopt;
    };

    // When no icon has been shown for this long (after launch, or after the tray went), the settings window opens,
    // so that the program is not invisible.
    static constexpr double trayWait = 5.0;
    // The screenshot launch renders this long after launching.
    static constexpr double shotsDelay = 2.0;

    explicit AppDelegate(Services services);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // Quit: per-application volumes back to full, the coordinator shut down, unsaved settings written.
    void applicationWillTerminate();
    // The process ends without its normal quit (the X server went away): what lives outside the X server is put
    // back at once: a microphone held open by push-to-talk muted again, unsaved settings written. Nothing waits
    // for a later turn of the event loop.
    void applicationEndsAbruptly();

    void togglePopover();
    void openSettings();
    void openTutorial();
    void showOnboarding();
    void openSetupHelp();
    void refreshIcon();

    StatusItem* statusItem() const { return statusItem_.get(); }
    // None until the first click on the icon has made it.
    QWidget* panel() const { return popover_; }
    QWidget* settingsWindow() const { return settingsWindow_; }
    QWidget* onboardingWindow() const { return onboardingWindow_; }
    QWidget* tutorialWindow() const { return tutorialWindow_; }
    // The panel's problem list; other sources report into it.
    ProblemList& problems() { return problems_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes, remakes or drops the icon for the tray there is now, and waits for one when there is none.
    void trayChanged();
    void setupPopover();
    void permissionChanged(bool trusted);
    void windowWillClose(QWidget* window);
    void updateLivePublishing(QWidget* closing);

    Services s_;
    ProblemList problems_;
    std::unique_ptr<StatusItem> statusItem_;
    TrayKind statusItemKind_{};
    QPointer<QWidget> popover_;
    QPointer<QWidget> settingsWindow_;
    QPointer<QWidget> onboardingWindow_;
    QPointer<QWidget> tutorialWindow_;
    QPointer<QWidget> helpWindow_;
    std::unique_ptr<MicBadgeController> micBadge_;
    std::vector<Subscription> subscriptions_;
    std::optional<bool> lastTrusted_;
    // Set when the application starts quitting: Qt then closes every window, and those closes are not the user's.
    bool quitting_ = false;
    DelayedTask trayDeadline_;
    DelayedTask shots_;
    std::unique_ptr<SettingsWindow::EmptyClipboardHistory> emptyHistory_;
    // Work queued for the delegate and the callbacks its windows and icon hold do nothing once it is going.
    Lifetime lifetime_;
};

} // namespace ferlune
