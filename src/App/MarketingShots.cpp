#include "MarketingShots.h"

#include "Core/SettingsStore.h"
#include "Core/Updater.h"
#include "Core/UserDefaults.h"
#include "GestureCore/Uuid.h"
#include "Platform/Concurrency/Clock.h"
#include "SettingsWindow.h"
#include "UI/Overlays/MicBadgeView.h"
#include "UI/Panel/PanelView.h"
#include "UI/SettingsView/SettingsView.h"

#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <memory>
#include <system_error>

namespace ferlune::MarketingShots {

namespace {

enum class Appearance { light, dark };

QPalette paletteFor(Appearance appearance) {
    if (appearance == Appearance::light) {
        return QApplication::style()->standardPalette();
    }
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(235, 235, 235);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Highlight, QColor(64, 128, 230));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled controls dimmed, as a dark desktop theme shows them (setColor above sets every group alike).
    const QColor dimmed(125, 125, 128);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Disabled, role, dimmed);
    }
    dark.setColor(QPalette::Disabled, QPalette::Button, window);
    dark.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 84));
    return dark;
}

// Renders `view` off screen at its own size and writes it; the view is destroyed afterwards.
void snap(std::unique_ptr<QWidget> view, const QString& name, Appearance appearance,
          const std::filesystem::path& folder, bool background) {
    view->setPalette(paletteFor(appearance));
    view->setAutoFillBackground(background);
    if (!background) {
        view->setAttribute(Qt::WA_TranslucentBackground);
    }
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(view->sizeHint());
    view->show();
    // Let layouts settle before drawing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QPixmap picture = view->grab();
    if (!picture.isNull()) {
        picture.save(QString::fromStdString((folder / (name.toStdString() + ".png")).string()), "PNG");
    }
    view->hide();
}

} // namespace

std::optional<std::filesystem::path> outputDir(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("-FLRenderShots"));
    if (at < 0 || at + 1 >= arguments.size()) {
        return std::nullopt;
    }
    return std::filesystem::path(arguments.at(at + 1).toStdString());
}

QStringList pages(const UserDefaults& defaults) {
    if (defaults.boolValue(QStringLiteral("FLShotAllTabs"))) {
        return SettingsView::pageIDs();
    }
    return {QStringLiteral("gestures"), QStringLiteral("calls")};
}

void render(Coordinator& coordinator, PermissionMonitor& permission, LoginItem& login, UserDefaults& defaults,
            Executor& main, const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path(ignored) / ("ferlune-shots-" + Uuid::random().string() + ".json");
    const QString tabKey = QStringLiteral("settingsTab");
    const std::optional<QString> rememberedTab = defaults.stringValue(tabKey);
    {
        // The file does not exist: the store holds the defaults. Nothing changes it, so nothing writes it.
        SettingsStore store(scratch, main, SystemClock::shared());
        // The pictures never show the user's own clips.
        SettingsWindow::EmptyClipboardHistory clips(main);
        const std::pair<Appearance, QString> appearances[] = {{Appearance::light, QStringLiteral("light")},
                                                              {Appearance::dark, QStringLiteral("dark")}};
        for (const auto& [appearance, name] : appearances) {
            snap(std::make_unique<PanelView>(
                     PanelView::Services{.store = store,
                                         .coordinator = coordinator,
                                         .permission = permission,
                                         .main = main,
                                         .appVolume = nullptr,
                                         .runningName = {}},
                     [] {}, [] {}, true),
                 QStringLiteral("panel-") + name, appearance, folder, true);
            for (const QString& page : pages(defaults)) {
                defaults.setValue(tabKey, page);
                snap(std::make_unique<SettingsView>(SettingsServices{
                         .store = store,
                         .coordinator = coordinator,
                         .permission = permission,
                         .login = login,
                         .defaults = defaults,
                         .history = clips.history(),
                         .updater = Updater::shared(),
                         .slotMenus = {},
                         .runningApps = {},
                         .installedApp = {},
                         .chooseExportFile = {},
                         .chooseImportFile = {},
                         .openTutorial = [] {},
                     }),
                     QStringLiteral("settings-") + page + QStringLiteral("-") + name, appearance, folder, true);
            }
        }
        snap(std::make_unique<MicBadgeView>(MicBadgeController::State::muted), QStringLiteral("badge-muted"),
             Appearance::dark, folder, false);
        snap(std::make_unique<MicBadgeView>(MicBadgeController::State::talking), QStringLiteral("badge-talking"),
             Appearance::dark, folder, false);
    }
    std::filesystem::remove(scratch, ignored);
    if (rememberedTab) {
        defaults.setValue(tabKey, *rememberedTab);
    } else {
        defaults.remove(tabKey);
    }
}

} // namespace ferlune::MarketingShots
