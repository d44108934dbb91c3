#include "App/AppDelegate.h"

#include "App/OutputMuteWatch.h"
#include "App/SettingsWindow.h"
#include "App/Sim/SimStatusItem.h"
#include "Core/CoordinatorHarness.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "GestureCore/SettingsIO.h"
#include "Platform/Audio/Sim/SimOutputVolume.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Support/TempFolder.h"
#include "UI/Panel/PanelView.h"
#include "UI/SettingsView/CalibrateTab.h"
#include "UI/SettingsView/SettingsView.h"
#include "UI/ViewTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace ferlune {
namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest() { h.start(); }
    ~AppDelegateTest() override {
        delegate.reset();
        QApplication::processEvents();
    }

    void launch(bool trusted, bool hostPresent = true, Settings settings = Settings()) {
        granted = trusted;
        if (settings != Settings()) {
            SettingsIO::save(settings, file);
        }
        store = std::make_unique<SettingsStore>(file, h.mainQueue, h.mainQueue);
        permission = std::make_unique<PermissionMonitor>([this] { return granted; }, h.mainQueue);
        trayHost.current = hostPresent ? TrayKind::statusNotifier : TrayKind::none;
        delegate = std::make_unique<AppDelegate>(services([this] { ++quits; }));
        delegate->applicationDidFinishLaunching();
        settle();
    }
    // The simulated desktop's, with a tray icon the test can click.
    AppDelegate::Services services(std::function<void()> quit) {
        AppDelegate::Desktop desktop = h.desktop.delegateDesktop();
        desktop.makeStatusItem = [this](TrayKind kind) {
            auto item = std::make_unique<SimStatusItem>(kind);
            tray = item.get();
            ++traysMade;
            return item;
        };
        if (clipboardHistory != nullptr) {
            desktop.clipboardHistory = clipboardHistory;
        }
        return {
            .main = h.mainQueue,
            .store = *store,
            .coordinator = *h.coordinator,
            .permission = *permission,
            .login = login,
            .defaults = defaults,
            .desktop = desktop,
            .quit = std::move(quit),
        };
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            h.settle();
            QApplication::processEvents();
        }
    }
    void advance(double seconds) {
        h.mainQueue.advance(seconds);
        settle();
    }
    static bool shown(QWidget* window) { return window != nullptr && window->isVisible(); }

    CoordinatorHarness h;
    TempFolder folder;
    std::filesystem::path file = folder / "Ferlune" / "settings.json";
    bool granted = true;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<PermissionMonitor> permission;
    LoginItem login{folder / "autostart" / "org.ferlune.Ferlune.desktop", "/usr/bin/ferlune"};
    MemoryUserDefaults defaults;
    SimOutputVolume& output = h.desktop.output;
    SimTrayHostWatch& trayHost = h.desktop.trayHost;
    SimStatusItem* tray = nullptr;
    int traysMade = 0;
    int quits = 0;
    ClipboardHistory* clipboardHistory = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, WithoutThePermissionTheFirstRunWindowOpensAndLeadsToTheTutorial) {
    launch(false);
    ASSERT_TRUE(shown(delegate->onboardingWindow()));
    EXPECT_EQ(delegate->onboardingWindow()->windowTitle(), "Ferlune");
    EXPECT_EQ(delegate->tutorialWindow(), nullptr);
    EXPECT_EQ(tray->toolTip, QString::fromUtf8("Ferlune — Needs access to the trackpad"))
        << "the first problem in words";

    // The user joins the input group: the poll notices within a second.
    granted = true;
    const int opens = h.source.openCalls;
    advance(PermissionMonitor::pollInterval);
    EXPECT_TRUE(permission->trusted.value());
    EXPECT_GT(h.source.openCalls, opens) << "gaining the permission restarts touch input";
    EXPECT_EQ(tray->toolTip, "Ferlune");

    // "Start the tutorial" is the done action.
    auto buttons = delegate->onboardingWindow()->findChildren<QPushButton*>();
    QPushButton* start = nullptr;
    for (QPushButton* button : buttons) {
        if (button->text() == "Start the tutorial") {
            start = button;
        }
    }
    ASSERT_NE(start, nullptr);
    start->click();
    settle();
    EXPECT_EQ(delegate->onboardingWindow(), nullptr);
    ASSERT_TRUE(shown(delegate->tutorialWindow()));
    EXPECT_EQ(delegate->tutorialWindow()->windowTitle(), "Ferlune tutorial");
}

TEST_F(AppDelegateTest, WithThePermissionOnlyAnUnfinishedTutorialOpens) {
    launch(true);
    EXPECT_EQ(delegate->onboardingWindow(), nullptr);
    ASSERT_TRUE(shown(delegate->tutorialWindow()));

    // Closing it by its close button counts as finishing it.
    delegate->tutorialWindow()->close();
    settle();
    EXPECT_EQ(delegate->tutorialWindow(), nullptr);
    EXPECT_TRUE(store->settings().general.tutorialDone);

    // The next launch opens nothing.
    delegate.reset();
    store->saveIfUnsaved();
    launch(true);
    EXPECT_EQ(delegate->tutorialWindow(), nullptr);
    EXPECT_EQ(delegate->onboardingWindow(), nullptr);
    EXPECT_EQ(delegate->settingsWindow(), nullptr);
}

TEST_F(AppDelegateTest, ClosingTheSettingsWindowSavesAtOnce) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    delegate->openSettings();
    ASSERT_TRUE(shown(delegate->settingsWindow()));
    EXPECT_EQ(delegate->settingsWindow()->windowTitle(), "Ferlune Settings");
    // 900 × 640 where the screen has room (the offscreen screen is 800 × 600), and on it.
    QWidget* window = delegate->settingsWindow();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
    EXPECT_EQ(window->width(), std::min(900, screen.width() - SettingsWindow::Geometry::frameAllowance.left() -
                                                 SettingsWindow::Geometry::frameAllowance.right()));

    Settings next = store->settings();
    next.feel.doubleTapMS = 420;
    store->setSettings(next);
    delegate->settingsWindow()->close();
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(file)).feel.doubleTapMS, 420) << "not 0.4 s later";

    // The window is kept and shown again.
    QWidget* first = delegate->settingsWindow();
    delegate->openSettings();
    EXPECT_EQ(delegate->settingsWindow(), first);
}

TEST_F(AppDelegateTest, ClosingTheSettingsWindowKeepsAHandEditAndSaysWhenOurChangesGoOverIt) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    delegate->openSettings();

    // Edited by hand while the window is open, and nothing changed in Ferlune: closing leaves it byte for byte.
    const std::string handEdit = "{ \"general\": { \"tutorialDone\": true },\n  \"feel\": { \"doubleTapMS\": 555 } }\n";
    TempFolder::write(file, handEdit);
    delegate->settingsWindow()->close();
    settle();
    EXPECT_EQ(TempFolder::read(file), handEdit);

    // With a change of ours, the hand edit is kept as a copy, and the panel says where.
    delegate->openSettings();
    Settings next = store->settings();
    next.feel.doubleTapMS = 420;
    store->setSettings(next);
    delegate->settingsWindow()->close();
    settle();
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(file)).feel.doubleTapMS, 420);
    std::string copied;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("settings.previous-")) {
            copied = TempFolder::read(entry.path());
        }
    }
    EXPECT_EQ(copied, handEdit);
    const auto& problems = delegate->problems().problems();
    const bool said = std::any_of(problems.begin(), problems.end(), [](const Problem& p) {
        return p.text.find("changed outside Ferlune") != std::string::npos &&
               p.text.find("settings.previous-") != std::string::npos;
    });
    EXPECT_TRUE(said);
}

TEST_F(AppDelegateTest, AnUnusableSettingsFileIsSaidInThePanel) {
    TempFolder::write(file, "[\"not the settings\"]");
    ::testing::internal::CaptureStderr();
    launch(true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings.json could not be used"), std::string::npos) << err;
    const auto& problems = delegate->problems().problems();
    const auto found = std::find_if(problems.begin(), problems.end(), [](const Problem& p) {
        return p.text.find("settings.json could not be used") != std::string::npos;
    });
    ASSERT_NE(found, problems.end());
    ASSERT_FALSE(found->actionTitle.empty());
    found->action();
    EXPECT_TRUE(std::none_of(delegate->problems().problems().begin(), delegate->problems().problems().end(),
                             [](const Problem& p) { return p.text.find("could not be used") != std::string::npos; }))
        << "dismissed";
}

TEST_F(AppDelegateTest, TheIconWaitsForATrayHostAndTheSettingsOpenOnceMeanwhile) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, false, done);
    EXPECT_EQ(traysMade, 0) << "no tray call before a host exists";
    advance(AppDelegate::trayWait - 0.1);
    EXPECT_EQ(delegate->settingsWindow(), nullptr);
    advance(0.2);
    ASSERT_TRUE(shown(delegate->settingsWindow()));

    delegate->settingsWindow()->close();
    settle();
    trayHost.appear();
    settle();
    ASSERT_EQ(traysMade, 1);
    EXPECT_EQ(tray->toolTip, "Ferlune");
    EXPECT_FALSE(tray->icon.isNull());
    advance(10);
    EXPECT_FALSE(shown(delegate->settingsWindow())) << "opened once only";
}

// A panel of the other kind replacing the tray, the tray going and coming back: the icon is made for the tray that
// is there, and whenever none has been shown for five seconds the settings window opens.
TEST_F(AppDelegateTest, TheIconFollowsTheTrayThatIsThereAndTheSettingsOpenWhenNoneShowsForFiveSeconds) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    ASSERT_EQ(traysMade, 1);
    EXPECT_EQ(tray->kind, TrayKind::statusNotifier);

    trayHost.become(TrayKind::xembed);
    settle();
    ASSERT_EQ(traysMade, 2) << "an icon for the tray that replaced the host";
    EXPECT_EQ(tray->kind, TrayKind::xembed);
    EXPECT_EQ(delegate->statusItem(), tray);
    EXPECT_EQ(tray->toolTip, "Ferlune");
    EXPECT_FALSE(tray->icon.isNull());
    tray->click();
    settle();
    EXPECT_TRUE(shown(delegate->panel())) << "the new icon is wired";
    tray->click();
    settle();

    trayHost.become(TrayKind::none);
    settle();
    EXPECT_EQ(delegate->statusItem(), nullptr) << "an icon of a tray that went shows nowhere";
    advance(AppDelegate::trayWait - 0.1);
    EXPECT_EQ(delegate->settingsWindow(), nullptr);
    advance(0.2);
    ASSERT_TRUE(shown(delegate->settingsWindow())) << "no icon for five seconds";
    delegate->settingsWindow()->close();
    settle();

    // A tray back within five seconds of going: nothing opens.
    trayHost.become(TrayKind::statusNotifier);
    settle();
    ASSERT_EQ(traysMade, 3);
    trayHost.become(TrayKind::none);
    advance(AppDelegate::trayWait - 1);
    trayHost.become(TrayKind::xembed);
    advance(AppDelegate::trayWait * 2);
    EXPECT_EQ(traysMade, 4);
    EXPECT_FALSE(shown(delegate->settingsWindow()));

    // Gone again, for good: the window opens a second time.
    trayHost.become(TrayKind::none);
    advance(AppDelegate::trayWait + 0.1);
    EXPECT_TRUE(shown(delegate->settingsWindow()));
}

TEST_F(AppDelegateTest, TheIconsMenuOpensThePanelTheSettingsAndQuits) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(tray->onClick && tray->onSettings && tray->onQuit);
    tray->onClick();
    settle();
    EXPECT_TRUE(shown(delegate->panel()));
    tray->onSettings();
    settle();
    EXPECT_TRUE(shown(delegate->settingsWindow()));
    EXPECT_EQ(quits, 0);
    tray->onQuit();
    EXPECT_EQ(quits, 1);
}

TEST_F(AppDelegateTest, FavouritesThatCannotBeReadAreListedWithTheOtherProblems) {
    const std::filesystem::path pinned = folder / "Ferlune" / "pinned-clips.json";
    std::filesystem::create_directories(pinned);
    SimClipboard clipboard;
    ClipboardHistory history({clipboard, h.front, h.mainQueue, pinned, {}});
    clipboardHistory = &history;
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);

    const auto problems = delegate->problems().problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems.front().text.find("could not be read from " + pinned.string()), std::string::npos)
        << problems.front().text;

    std::filesystem::remove(pinned);
    history.clearPinned();
    settle();
    EXPECT_TRUE(delegate->problems().problems().empty()) << "deleting every favourite gives the file up";
    delegate.reset();
}

// In a Wayland session a copy of the grabbed trackpad stands in for it; one that stops working at run time is
// listed with its reason, and goes off the list when the copies work again.
TEST_F(AppDelegateTest, ATrackpadCopyThatStopsWorkingIsListedWithTheOtherProblems) {
    h.coordinator.reset();
    h.source.copies = true;
    h.start();
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    EXPECT_TRUE(delegate->problems().problems().empty());

    h.source.setCopyProblem("writing to /dev/uinput failed (No such device)");
    settle();
    const auto problems = delegate->problems().problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems.front().text.find("The pointer moves during a slide"), std::string::npos)
        << problems.front().text;
    EXPECT_NE(problems.front().text.find("writing to /dev/uinput failed (No such device)"), std::string::npos)
        << problems.front().text;
    EXPECT_TRUE(problems.front().warning);

    h.source.setCopyProblem(std::nullopt);
    settle();
    EXPECT_TRUE(delegate->problems().problems().empty());
}

TEST_F(AppDelegateTest, TheSoundServersStateIsListedInThePanelAndSaidOnTheTestPage) {
    Settings done;
    done.general.tutorialDone = true;
    defaults.setValue(SettingsView::tabKey, QStringLiteral("calibrate"));
    launch(true, true, done);
    const auto listed = [this] {
        std::vector<std::string> texts;
        for (const Problem& problem : delegate->problems().problems()) {
            texts.push_back(problem.text);
        }
        return texts;
    };
    EXPECT_TRUE(listed().empty());
    tray->click();
    settle();
    auto* panel = delegate->panel()->findChild<PanelView*>();
    ASSERT_NE(panel, nullptr);
    delegate->openSettings();
    settle();
    auto* testPage = delegate->settingsWindow()->findChild<CalibrateTab*>();
    ASSERT_NE(testPage, nullptr);
    EXPECT_FALSE(testPage->soundRow()->isVisible()) << "nothing to say of a server that works";

    const struct {
        SoundServerState state;
        const char* name;
    } states[] = {{SoundServerState::noServer, "no-server"},
                  {SoundServerState::notAnswering, "not-answering"},
                  {SoundServerState::noOutput, "no-output"}};
    for (const auto& s : states) {
        output.available = false;
        output.unavailableAs = s.state;
        advance(OutputMuteWatch::pollInterval);
        const std::string text(wordsOf(s.state).text);
        EXPECT_EQ(listed(), std::vector<std::string>{text}) << s.state;
        EXPECT_EQ(panel->problemTexts(), QStringList{QString::fromStdString(text)}) << s.state;
        EXPECT_TRUE(testPage->soundRow()->isVisible()) << s.state;
        EXPECT_EQ(testPage->soundText()->text().toStdString(), text) << s.state;
        EXPECT_EQ(testPage->soundDetail()->text().toStdString(), wordsOf(s.state).detail) << s.state;
        EXPECT_EQ(tray->toolTip, "Ferlune") << "the edges work: no dot, no problem in the tooltip";
        renderToPng(*panel, QStringLiteral("panel-sound-%1").arg(QLatin1String(s.name)));
        renderToPng(*testPage, QStringLiteral("settings-calibrate-sound-%1").arg(QLatin1String(s.name)));
    }

    output.available = true;
    advance(OutputMuteWatch::pollInterval);
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(panel->problemTexts().isEmpty());
    EXPECT_FALSE(testPage->soundRow()->isVisible());
}

TEST_F(AppDelegateTest, ClicksOnTheIconToggleThePanel) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    ASSERT_NE(tray, nullptr);
    advance(AppDelegate::trayWait + 1);
    EXPECT_EQ(delegate->settingsWindow(), nullptr) << "a tray host was there";

    tray->click();
    settle();
    EXPECT_TRUE(delegate->panel()->isVisible());
    tray->click();
    settle();
    EXPECT_FALSE(delegate->panel()->isVisible());
}

// Launch ends with the icon in the tray and touch input running; the panel and its fonts come with the first click
// on the icon, never before.
TEST_F(AppDelegateTest, ThePanelIsMadeByTheFirstClick) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    ASSERT_NE(tray, nullptr) << "the icon is there at launch";
    EXPECT_EQ(h.coordinator->touchStatus.value(), TouchInput::Status::running);
    advance(AppDelegate::trayWait + 1);
    EXPECT_EQ(delegate->panel(), nullptr) << "nothing asked for the panel";
    tray->click();
    ASSERT_NE(delegate->panel(), nullptr);
    EXPECT_TRUE(delegate->panel()->isVisible());
    QWidget* const made = delegate->panel();
    tray->click();
    settle();
    tray->click();
    EXPECT_EQ(delegate->panel(), made) << "made once";
}

TEST_F(AppDelegateTest, TheTooltipFollowsPauseAndTheOutputMute) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip, "Ferlune");

    Settings pausedSettings = store->settings();
    pausedSettings.general.paused = true;
    store->setSettings(pausedSettings);
    EXPECT_EQ(tray->toolTip, QString::fromUtf8("Ferlune — Paused"));

    output.current.muted = true;
    advance(OutputMuteWatch::pollInterval);
    EXPECT_EQ(tray->toolTip, QString::fromUtf8("Ferlune — Paused — Muted"));
}

TEST_F(AppDelegateTest, QuittingResetsVolumesAndWritesOnlyUnsavedChanges) {
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    // Edited by hand while nothing changed in the program: quitting leaves the edit alone.
    Settings edited = done;
    edited.feel.doubleTapMS = 510;
    SettingsIO::save(edited, file);
    const int resets = h.appVolume.resets;
    delegate->applicationWillTerminate();
    EXPECT_GT(h.appVolume.resets, resets);
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(file)).feel.doubleTapMS, 510);
}

// Qt closes every window when the application quits; those closes are not the user's.
TEST_F(AppDelegateTest, QuittingWithWindowsOpenNeitherFinishesTheTutorialNorSavesOverAHandEdit) {
    const auto quitFromTheLoop = [this] {
        QTimer::singleShot(0, [] { QApplication::quit(); });
        QApplication::exec();
        delegate->applicationWillTerminate();
    };

    Settings fresh;
    fresh.feel.doubleTapMS = 390;
    launch(true, true, fresh);
    ASSERT_TRUE(shown(delegate->tutorialWindow()));
    quitFromTheLoop();
    EXPECT_FALSE(store->settings().general.tutorialDone);
    EXPECT_FALSE(SettingsIO::decode(TempFolder::read(file)).general.tutorialDone);

    delegate.reset();
    Settings done;
    done.general.tutorialDone = true;
    launch(true, true, done);
    delegate->openSettings();
    ASSERT_TRUE(shown(delegate->settingsWindow()));
    Settings edited = done;
    edited.feel.doubleTapMS = 510;
    SettingsIO::save(edited, file);
    quitFromTheLoop();
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(file)).feel.doubleTapMS, 510);

    // After the quit, a close is the user's again.
    delegate->openSettings();
    Settings changed = store->settings();
    changed.feel.doubleTapMS = 420;
    store->setSettings(changed);
    settle();
    delegate->settingsWindow()->close();
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(file)).feel.doubleTapMS, 420);
}

// Opaque pixels in the picture, as a share of all.
double coverage(const QImage& image) {
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
        }
    }
    return image.isNull() ? 0 : static_cast<double>(opaque) / (image.width() * image.height());
}

TEST_F(AppDelegateTest, TheProgramsIconIsOnItsWindowsAndInThePanelsHeader) {
    launch(true);
    ASSERT_TRUE(shown(delegate->tutorialWindow()));
    const QIcon icon = delegate->tutorialWindow()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : {16, 32, 48, 256}) {
        SCOPED_TRACE(side);
        const QImage image = icon.pixmap(side, side).toImage();
        EXPECT_EQ(image.size(), QSize(side, side));
        // The tile fills most of the square.
        EXPECT_GT(coverage(image), 0.6);
    }
    delegate->togglePopover();
    settle();
    auto* view = delegate->panel()->findChild<PanelView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(coverage(view->appIcon()->pixmap().toImage()), 0.6) << "not an outline placeholder";
}

TEST_F(AppDelegateTest, WithoutATrackpadTheTutorialWaitsForTheFirstLaunchThatFindsOne) {
    h.source.unplug(h.device.ref);
    settle();
    launch(true);
    EXPECT_EQ(delegate->tutorialWindow(), nullptr);
    EXPECT_EQ(delegate->onboardingWindow(), nullptr) << "no trackpad is no missing permission";
    delegate.reset();

    h.source.plug({h.device, std::nullopt});
    settle();
    launch(true);
    EXPECT_TRUE(shown(delegate->tutorialWindow()));
}

} // namespace
} // namespace ferlune
