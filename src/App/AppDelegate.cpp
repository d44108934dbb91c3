#include "AppDelegate.h"

#include "Core/Coordinator.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/Updater.h"
#include "Core/UserDefaults.h"
#include "MarketingShots.h"
#include "OutputMuteWatch.h"
#include "Platform/Audio/AppVolume.h"
#include "SettingsTransfer.h"
#include "SettingsWindow.h"
#include "StatusIcon.h"
#include "StatusItem.h"
#include "UI/Controls/IconProvider.h"
#include "UI/FirstRun/OnboardingView.h"
#include "UI/FirstRun/SetupHelpView.h"
#include "UI/FirstRun/TutorialView.h"
#include "UI/Overlays/MicBadgeController.h"
#include "UI/Panel/PanelPopup.h"
#include "UI/Panel/PanelView.h"
#include "UI/SettingsView/ClipboardTab.h"
#include "UI/SettingsView/SettingsView.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace ferlune {

namespace {

// A titled, closable window around `content`, sized by the content unless `size` is given, centred on the screen.
QWidget* makeWindow(QWidget* content, const QString& title, std::optional<QSize> size, bool minimizable) {
    auto* window = new QWidget(nullptr, Qt::Window);
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (minimizable) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    window->setWindowFlags(flags);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->resize(size ? *size : window->sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    return window;
}

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

AppDelegate::AppDelegate(Services services) : s_(std::move(services)) {
    problems_.watch(s_.coordinator, s_.permission, s_.store);
    if (ClipboardHistory* history = s_.desktop.clipboardHistory) {
        // Favourites that are not what the user starred are listed beside the other problems while that lasts.
        const auto favourites = [this, history] {
            const auto& problem = history->pinnedProblem.value();
            problems_.report(
                ProblemSource::favouritesFile,
                problem ? std::optional<Problem>(Problem{.symbol = "exclamationmark.triangle.fill",
                                                         .text = ClipboardTab::problemText(*problem).toStdString()})
                        : std::nullopt);
        };
        subscriptions_.push_back(history->pinnedProblem.subscribe([favourites](const auto&) { favourites(); }));
        favourites();
    }
    // The sound server's state is listed while it keeps sound commands from working.
    const auto sound = [this] {
        problems_.report(ProblemSource::soundServer,
                         ProblemList::soundServerProblem(s_.desktop.muteWatch.serverState.value()));
    };
    subscriptions_.push_back(s_.desktop.muteWatch.serverState.subscribe([sound](SoundServerState) { sound(); }));
    sound();
    s_.defaults.writeAfterBursts(&s_.main);
}

AppDelegate::~AppDelegate() {
    trayDeadline_.cancel();
    shots_.cancel();
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    lifetime_.end();
    s_.store.onChange = nullptr;
    s_.permission.onChange = nullptr;
    s_.permission.showHelp = nullptr;
    s_.desktop.muteWatch.onChange = nullptr;
    s_.desktop.trayHost.onChanged = nullptr;
    s_.defaults.writeAfterBursts(nullptr);
    subscriptions_.clear();
    for (QWidget* window : {popover_.data(), settingsWindow_.data(), onboardingWindow_.data(), tutorialWindow_.data(),
                            helpWindow_.data()}) {
        if (window != nullptr) {
            window->removeEventFilter(this);
            delete window;
        }
    }
}

void AppDelegate::applicationDidFinishLaunching() {
    // Installing into a fixed place is the package manager's work on Linux: there is no offer to move the program.

    // Every window, the panel's header and the window manager's switcher show the program's own icon.
    QApplication::setWindowIcon(IconProvider::programIcon());
    // Qt closes every window before the run loop ends; the quit event comes first and tells those closes apart.
    QCoreApplication::instance()->installEventFilter(this);

    s_.desktop.trayHost.onChanged = [this] { trayChanged(); };
    s_.desktop.trayHost.start();
    trayChanged();
    // The panel, its widgets and its fonts are made by the first click on the icon: a program whose panel is never
    // opened never holds them.

    s_.coordinator.apply(s_.store.settings());
    s_.store.onChange = [this](const Settings& settings) {
        s_.coordinator.apply(settings);
        refreshIcon();
    };
    s_.permission.showHelp = [this] { openSetupHelp(); };
    s_.permission.onChange = [this](bool trusted) { permissionChanged(trusted); };
    s_.permission.start();
    s_.coordinator.startTouch();

    const auto redraw = [this] { s_.main.post(lifetime_, [this] { refreshIcon(); }); };
    subscriptions_.push_back(s_.coordinator.touchStatus.subscribe([redraw](TouchInput::Status) { redraw(); }));
    subscriptions_.push_back(s_.coordinator.micMuted.subscribe([redraw](bool) { redraw(); }));
    subscriptions_.push_back(s_.coordinator.talking.subscribe([redraw](bool) { redraw(); }));
    // The tooltip says the first problem in words.
    subscriptions_.push_back(problems_.subscribe([redraw](const std::vector<Problem>&) { redraw(); }));

    micBadge_ = std::make_unique<MicBadgeController>(s_.coordinator, s_.store, s_.defaults);
    Updater::shared();

    s_.desktop.muteWatch.onChange = [this](bool) { refreshIcon(); };
    s_.desktop.muteWatch.start();
    refreshIcon();

    if (s_.shotsFolder) {
        const std::filesystem::path folder = *s_.shotsFolder;
        shots_ = s_.main.postAfter(shotsDelay, lifetime_, [this, folder] {
            MarketingShots::render(s_.coordinator, s_.permission, s_.login, s_.defaults, s_.main, folder);
            if (s_.quit) {
                s_.quit();
            }
        });
        return;
    }
    // A Wayland session without /dev/uinput works, but keeps the pointer moving and posts no keys: the first-run
    // window says how to fix that at every launch, as it does for a trackpad that cannot be read.
    if (s_.permission.trusted.value() && !s_.permission.gaps.value().helpCanFix()) {
        // Without a trackpad the permission holds trivially, but there is nothing to practise on: the tutorial waits
        // for the first launch that finds one.
        if (!s_.store.settings().general.tutorialDone && s_.coordinator.trackpadCount.value() > 0) {
            openTutorial();
        }
    } else {
        showOnboarding();
    }
}

void AppDelegate::permissionChanged(bool trusted) {
    // setPermission takes the coordinator's lock for the flag, then cancels a gesture and removes the event tap
    // when the permission went, and installs the tap when it can.
    s_.coordinator.setPermission(trusted);
    // The trackpad nodes just became readable: open them now instead of at the next device check.
    if (trusted && lastTrusted_ == false) {
        s_.coordinator.startTouch();
    }
    lastTrusted_ = trusted;
    refreshIcon();
}

void AppDelegate::applicationWillTerminate() {
    trayDeadline_.cancel();
    shots_.cancel();
    s_.desktop.appVolume.resetAll();
    s_.coordinator.shutdown();
    s_.store.saveBeforeQuit();
}

void AppDelegate::applicationEndsAbruptly() {
    trayDeadline_.cancel();
    shots_.cancel();
    s_.coordinator.runner().endTalkNow();
    s_.store.saveBeforeQuit();
}

void AppDelegate::trayChanged() {
    const TrayKind kind = s_.desktop.trayHost.kind();
    if (statusItem_ && statusItemKind_ == kind) {
        return;
    }
    // An icon made for a tray that went, or for the other kind, shows nowhere.
    statusItem_.reset();
    if (kind != TrayKind::none && s_.desktop.makeStatusItem) {
        trayDeadline_.cancel();
        statusItem_ = s_.desktop.makeStatusItem(kind);
        statusItemKind_ = kind;
        statusItem_->onClick = lifetime_.guard([this] { togglePopover(); });
        statusItem_->onSettings = lifetime_.guard([this] { openSettings(); });
        statusItem_->onInkChanged = lifetime_.guard([this] { refreshIcon(); });
        statusItem_->onQuit = [quit = s_.quit] {
            if (quit) {
                quit();
            }
        };
        refreshIcon();
        return;
    }
    if (s_.shotsFolder || !trayDeadline_.isCancelled()) {
        return;
    }
    trayDeadline_ = s_.main.postAfter(trayWait, lifetime_, [this] {
        if (!statusItem_) {
            openSettings();
        }
    });
}

void AppDelegate::setupPopover() {
    auto* view = new PanelView(PanelView::Services{.store = s_.store,
                                                   .coordinator = s_.coordinator,
                                                   .permission = s_.permission,
                                                   .main = s_.main,
                                                   .appVolume = &s_.desktop.appVolume,
                                                   .runningName = s_.desktop.runningName,
                                                   .slotMenus = s_.desktop.slotMenus,
                                                   .problems = &problems_},
                               lifetime_.guard([this] {
                                   popover_->close();
                                   openSettings();
                               }),
                               lifetime_.guard([this] {
                                   if (s_.quit) {
                                       s_.quit();
                                   }
                               }),
                               false);
    auto* popup = new PanelPopup(view);
    // Never shown to the user; it tells the panel apart from the first-run window to tools such as xdotool.
    popup->setWindowTitle(QStringLiteral("Ferlune Panel"));
    popup->installEventFilter(this);
    popover_ = popup;
}

void AppDelegate::togglePopover() {
    if (!popover_) {
        setupPopover();
    }
    if (popover_->isVisible()) {
        popover_->close();
        return;
    }
    s_.coordinator.setLivePublishing(true);
    // A server that stopped answering says nothing of it: look again for the panel.
    s_.desktop.muteWatch.readNow();
    // A StatusNotifier host does not say where the icon is: the panel then opens at the pointer that clicked it.
    const QRect icon = statusItem_ ? statusItem_->geometry() : QRect();
    static_cast<PanelPopup*>(popover_.data())->openAt(icon.isValid() ? std::optional(icon) : std::nullopt);
}

void AppDelegate::openSettings() {
    if (!settingsWindow_) {
        // The file dialogs belong to the settings window whose button opened them, whichever window the desktop
        // last focused.
        const auto dialogParent = [this, lifetime = lifetime_.token()]() -> QWidget* {
            return lifetime.alive() ? settingsWindow() : nullptr;
        };
        if (s_.desktop.clipboardHistory == nullptr && !emptyHistory_) {
            emptyHistory_ = std::make_unique<SettingsWindow::EmptyClipboardHistory>(s_.main);
        }
        ClipboardHistory& history =
            s_.desktop.clipboardHistory != nullptr ? *s_.desktop.clipboardHistory : emptyHistory_->history();
        auto* view = new SettingsView(SettingsServices{
            .store = s_.store,
            .coordinator = s_.coordinator,
            .permission = s_.permission,
            .login = s_.login,
            .defaults = s_.defaults,
            .history = history,
            .updater = Updater::shared(),
            .slotMenus = s_.desktop.slotMenus,
            .runningApps = s_.desktop.runningApps,
            .installedApp = s_.desktop.installedApp,
            .soundServer = &s_.desktop.muteWatch.serverState,
            .chooseExportFile = [dialogParent] { return DialogFileChooser(dialogParent()).chooseExportFile(); },
            .chooseImportFile = [dialogParent] { return DialogFileChooser(dialogParent()).chooseImportFile(); },
            .openTutorial = lifetime_.guard([this] { openTutorial(); }),
        });
        settingsWindow_ = makeWindow(view, tr("Ferlune Settings"), std::nullopt, true);
        SettingsWindow::Geometry::apply(*settingsWindow_, s_.defaults);
        settingsWindow_->installEventFilter(this);
    }
    s_.coordinator.setLivePublishing(true);
    s_.desktop.muteWatch.readNow();
    bringToFront(settingsWindow_);
}

void AppDelegate::openTutorial() {
    if (!tutorialWindow_) {
        const auto close = lifetime_.guard([this] {
            if (tutorialWindow_) {
                tutorialWindow_->close();
            }
        });
        auto* view = new TutorialView(s_.store, s_.coordinator, close, s_.desktop.facilities);
        tutorialWindow_ = makeWindow(view, tr("Ferlune tutorial"), std::nullopt, false);
        tutorialWindow_->installEventFilter(this);
    }
    bringToFront(tutorialWindow_);
}

void AppDelegate::showOnboarding() {
    auto* view = new OnboardingView(s_.permission, lifetime_.guard([this] {
        if (onboardingWindow_) {
            onboardingWindow_->close();
            onboardingWindow_->deleteLater();
            onboardingWindow_ = nullptr;
        }
        if (s_.permission.trusted.value() && !s_.store.settings().general.tutorialDone) {
            openTutorial();
        }
    }));
    // Not localised: the program's name.
    onboardingWindow_ = makeWindow(view, QStringLiteral("Ferlune"), std::nullopt, false);
    bringToFront(onboardingWindow_);
}

void AppDelegate::openSetupHelp() {
    if (!helpWindow_) {
        helpWindow_ = makeWindow(new SetupHelpView, tr("Ferlune Setup Help"), std::nullopt, false);
    }
    bringToFront(helpWindow_);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        // Quitting is not closing a window: the tutorial is not finished by it and the settings window's close does
        // not save over the file (the quit writes what is unsaved). A window that refused to close would cancel
        // the quit and leave the program running: the next turn of the loop ends the quitting.
        quitting_ = true;
        QTimer::singleShot(0, this, [this] { quitting_ = false; });
    } else if (event->type() == QEvent::Close && !quitting_) {
        if (auto* window = qobject_cast<QWidget*>(watched);
            window != nullptr && (window == settingsWindow_ || window == tutorialWindow_)) {
            windowWillClose(window);
        }
    } else if (event->type() == QEvent::Hide && watched == popover_) {
        s_.main.post(lifetime_, [this] { updateLivePublishing(nullptr); });
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::windowWillClose(QWidget* window) {
    if (window == tutorialWindow_) {
        Settings next = s_.store.settings();
        next.general.tutorialDone = true;
        s_.store.setSettings(next);
        tutorialWindow_->removeEventFilter(this);
        tutorialWindow_->deleteLater();
        tutorialWindow_ = nullptr;
        s_.coordinator.cancelGesture();
        // setTutorialMode takes the coordinator's lock for the flag.
        s_.coordinator.setTutorialMode(false);
    } else if (window == settingsWindow_) {
        // Only what changed here is written: a file edited by hand meanwhile stays as the user left it.
        s_.store.saveIfUnsaved();
    }
    QPointer<QWidget> closing = window;
    s_.main.post(lifetime_, [this, closing] { updateLivePublishing(closing); });
}

void AppDelegate::updateLivePublishing(QWidget* closing) {
    const bool settingsVisible = settingsWindow_ && settingsWindow_->isVisible() && settingsWindow_ != closing;
    s_.coordinator.setLivePublishing((popover_ && popover_->isVisible()) || settingsVisible ||
                                     tutorialWindow_ != nullptr);
}

void AppDelegate::refreshIcon() {
    if (!statusItem_) {
        return;
    }
    StatusIcon::Inputs inputs;
    inputs.paused = s_.store.settings().general.paused;
    inputs.problem =
        !s_.permission.trusted.value() || s_.coordinator.touchStatus.value() != TouchInput::Status::running;
    // The access and the touch stream come first in the problem list: its first entry says what the dot means.
    if (inputs.problem && !problems_.problems().empty()) {
        inputs.problemText = StatusIcon::problemWords(problems_.problems().front().text);
    }
    inputs.talking = s_.coordinator.talking.value();
    inputs.micMuted = s_.coordinator.micMuted.value();
    inputs.outputMuted = s_.desktop.muteWatch.muted();
    statusItem_->setIcon(StatusIcon::icon(inputs, statusItem_->ink()));
    statusItem_->setToolTip(StatusIcon::tooltip(inputs));
}

} // namespace ferlune
