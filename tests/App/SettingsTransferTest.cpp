#include "App/SettingsTransfer.h"

#include "Core/SettingsStore.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

// Answers the dialogs as a user would.
struct ScriptedChooser final : FileChooser {
    std::optional<std::filesystem::path> answer;
    std::optional<std::filesystem::path> chooseExportFile() override { return answer; }
    std::optional<std::filesystem::path> chooseImportFile() override { return answer; }
};

TEST(SettingsTransferTest, CancellingChangesNothingAndABadFileAnswersFalse) {
    TempFolder folder;
    ManualScheduler main;
    SettingsStore store(folder / "settings.json", main, main);
    ScriptedChooser chooser;

    SettingsTransfer::exportSettings(store, chooser);
    EXPECT_TRUE(SettingsTransfer::importSettings(store, chooser)) << "a cancelled import is no failure";
    EXPECT_EQ(store.settings(), Settings());

    Settings changed;
    changed.general.paused = true;
    store.setSettings(changed);
    chooser.answer = folder / "out" / "Ferlune.ferlune";
    SettingsTransfer::exportSettings(store, chooser);
    store.setSettings(Settings());
    EXPECT_TRUE(SettingsTransfer::importSettings(store, chooser));
    EXPECT_TRUE(store.settings().general.paused);

    TempFolder::write(folder / "broken.nesk", "[1, 2");
    chooser.answer = folder / "broken.nesk";
    EXPECT_FALSE(SettingsTransfer::importSettings(store, chooser));
    EXPECT_TRUE(store.settings().general.paused);
}

} // namespace
} // namespace ferlune
