#pragma once

#include "GestureCore/Settings.h"
#include "GestureCore/SettingsIO.h"
#include "Support/TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace ferlune {

// Launches of the ferlune program (FERLUNE_BINARY, set by the test's build target) as a user's, with a home, a
// configuration and a runtime folder of the test's own, the tutorial marked done in its settings file. Whatever
// still runs is killed when the object goes.
class FerluneLaunches {
public:
    FerluneLaunches() {
        std::filesystem::create_directories(root / "config" / "Ferlune");
        std::filesystem::create_directories(root / "run");
        std::filesystem::create_directories(root / "home");
        ::chmod((root / "run").c_str(), 0700);
        Settings settings;
        settings.general.tutorialDone = true;
        SettingsIO::save(settings, settingsFile());
    }
    ~FerluneLaunches() {
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    FerluneLaunches(const FerluneLaunches&) = delete;
    FerluneLaunches& operator=(const FerluneLaunches&) = delete;

    std::filesystem::path settingsFile() const { return root / "config" / "Ferlune" / "settings.json"; }

    // This process's environment with the test's folders, the platform left for the program to choose.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((root / "run").string()));
        env.insert("HOME", QString::fromStdString((root / "home").string()));
        env.remove("QT_QPA_PLATFORM");
        return env;
    }

    // Starts the program, in environment() unless given another.
    QProcess& start(const QStringList& arguments = {}, QProcessEnvironment env = {}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env.isEmpty() ? environment() : env);
        process->start(FERLUNE_BINARY, arguments);
        processes.push_back(std::move(process));
        return *processes.back();
    }

    TempFolder root;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace ferlune
