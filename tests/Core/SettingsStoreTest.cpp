/*
 * Tests the settings store. It holds the current settings, records undo steps per burst of
 * changes, calls onChange, and writes the file after a delay on a manual scheduler, retrying
 * failed saves and logging each new cause once. The fixture rebuilds the store with makeStore, so
 * a test can prepare the file first, since creation reads it. Further tests cover files that
 * cannot be read or used, outside edits kept as previous copies before a write, the quit save,
 * changes made through the store's operations, and export and import.
 */
#include "Core/SettingsStore.h"

#include "GestureCore/SettingsIO.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Support/OtherUser.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace ferlune {
namespace {

// Defaults with one field changed, so an equality check pins just that field.
Settings paused(bool on) {
    Settings settings;
    settings.general.paused = on;
    return settings;
}

Settings withDoubleTap(double ms) {
    Settings settings;
    settings.feel.doubleTapMS = ms;
    return settings;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStoreTest() { makeStore(); }

    void makeStore() {
        store.reset();
        // The old store is reset first; destroying it cancels its pending save, as a test below
        // checks, before the new one reads the file. One scheduler serves both constructor roles.
        store = std::make_unique<SettingsStore>(file, clock, clock);
        store->onChange = [this](const Settings& s) { changes.push_back(s); };
        store->log = [this](const std::string& line) { logged.push_back(line); };
    }
    bool fileExists() const { return std::filesystem::exists(file); }
    Settings onDisk() const { return SettingsIO::decode(TempFolder::read(file)); }

    TempFolder folder;
    std::filesystem::path file = folder / "Ferlune" / "settings.json";
    // Starts well after zero, so that "a second ago" is a real time.
    ManualScheduler clock{100};
    std::unique_ptr<SettingsStore> store;
    std::vector<Settings> changes;
    std::vector<std::string> logged;
};

TEST_F(SettingsStoreTest, CreationReadsTheFileWithoutSavingOrCalling) {
    Settings stored = withDoubleTap(500);
    SettingsIO::save(stored, file);
    // Rebuilt after the file is written, so that creation is what reads it.
    makeStore();
    EXPECT_EQ(store->settings(), stored);
    EXPECT_FALSE(store->undoValue());
    // Reading the file schedules no save.
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SettingsStoreTest, AnEqualWriteRecordsNothingCallsNothingAndSavesNothing) {
    // Setting the defaults equals the current value, so no step, callback or save follows.
    store->setSettings(Settings());
    EXPECT_FALSE(store->undoValue());
    EXPECT_TRUE(changes.empty());
    clock.advance(5);
    EXPECT_FALSE(fileExists());
    EXPECT_FALSE(store->hasUnsavedChanges());
}

TEST_F(SettingsStoreTest, ChangesWithinASecondShareTheUndoStepOfTheBurst) {
    struct Case {
        double gap;
        double expectedUndoDoubleTap; // the doubleTapMS of the undo value
    };
    // 1.0 s exactly still belongs to the burst; only strictly more starts a new step.
    const Case cases[] = {{0.5, 350}, {1.0, 350}, {1.5, 400}};
    // With a gap of 0.5 s both writes fall in one burst, and undo goes back to 350, the value
    // before the burst. With a gap of 1.5 s the second write starts a new step, and undo goes back
    // to 400.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        makeStore();
        store->setSettings(withDoubleTap(400)); // the first change always records the defaults
        clock.advance(c.gap);
        store->setSettings(withDoubleTap(450));
        ASSERT_TRUE(store->undoValue());
        EXPECT_EQ(store->undoValue()->feel.doubleTapMS, c.expectedUndoDoubleTap);
        store->undo();
        EXPECT_EQ(store->settings().feel.doubleTapMS, c.expectedUndoDoubleTap);
        // Keeps the cases well apart on the clock.
        clock.advance(5);
    }
}

TEST_F(SettingsStoreTest, UndoRestoresNotifiesSavesAndLeavesNoStep) {
    store->setSettings(paused(true));
    clock.advance(1);
    changes.clear();

    // Undo calls onChange once with the restored value and uses up the step.
    store->undo();
    EXPECT_EQ(store->settings(), Settings());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], Settings());
    EXPECT_FALSE(store->undoValue());

    store->undo(); // nothing left to undo
    EXPECT_EQ(changes.size(), 1u);

    // Undo schedules a save like any other change.
    clock.advance(SettingsStore::saveDelay);
    EXPECT_EQ(onDisk(), Settings());

    // Right after an undo the next change records a step, whatever its timing.
    clock.advance(0.1);
    store->setSettings(paused(true));
    ASSERT_TRUE(store->undoValue());
    EXPECT_EQ(*store->undoValue(), Settings());
}

TEST_F(SettingsStoreTest, ABurstOfChangesIsWrittenOnceAfterTheLast) {
    for (int i = 0; i < 5; ++i) {
        // Writes 300, 310, 320, 330, 340, 0.1 s apart. Each change restarts the save delay, so
        // only one write follows the last.
        store->setSettings(withDoubleTap(300 + 10 * i));
        clock.advance(0.1);
    }
    // 0.1 s after the fifth change: nothing written yet.
    EXPECT_FALSE(fileExists());
    // Counting the 0.1 s already passed, this stops 0.001 s short of saveDelay after the last
    // change; 0.002 s more crosses it.
    clock.advance(SettingsStore::saveDelay - 0.1 - 0.001);
    EXPECT_FALSE(fileExists());
    clock.advance(0.002);
    ASSERT_TRUE(fileExists());
    // Only the last value, 340, is written, and no timer is left.
    EXPECT_EQ(onDisk().feel.doubleTapMS, 340);
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_FALSE(store->hasUnsavedChanges());
}

TEST_F(SettingsStoreTest, ADestroyedStoreWritesNothing) {
    store->setSettings(paused(true));
    store.reset();
    // Destruction cancels the pending save and does not save on its way out.
    clock.advance(5);
    EXPECT_FALSE(fileExists());
}

TEST_F(SettingsStoreTest, AWriteFromTheChangeCallbackIsAppliedAfterItNotInsideIt) {
    // The nested write is queued and applied after the outer callback returns. The callback
    // therefore runs a second time at depth 1, not inside itself at depth 2. 350 is the
    // doubleTapMS that the defaults carry, which is why the nesting happens only once.
    std::vector<std::pair<bool, int>> seen; // (paused, depth) at each callback
    int depth = 0;
    store->onChange = [&](const Settings& s) {
        ++depth;
        seen.emplace_back(s.general.paused, depth);
        if (s.general.paused && s.feel.doubleTapMS == 350) {
            // The callback answers the pause by changing the feel: a nested write.
            Settings next = s;
            next.feel.doubleTapMS = 500;
            store->setSettings(next);
            // Not applied yet: the callback still sees the value it was called with.
            EXPECT_EQ(store->settings().feel.doubleTapMS, 350);
        }
        --depth;
    };
    store->setSettings(paused(true));
    EXPECT_EQ(store->settings().feel.doubleTapMS, 500);
    EXPECT_TRUE(store->settings().general.paused);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{true, 1}, {true, 1}}));
}

TEST_F(SettingsStoreTest, AFileThatCouldNotBeReadIsNeverSavedOver) {
    std::filesystem::create_directories(file.parent_path());
    // A FIFO where the file should be: it cannot be read (and not copied aside) by anyone, root included.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    makeStore();
    // A file that exists but could not be read blocks saving, so its unknown content is never
    // replaced.
    EXPECT_FALSE(store->maySave());
    EXPECT_EQ(store->settings(), Settings());

    store->setSettings(paused(true));
    clock.advance(5);
    // Even an explicit save leaves the FIFO in place and publishes why it did not write.
    store->saveIfUnsaved();
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    ASSERT_TRUE(store->saveProblem().value());
    EXPECT_NE(store->saveProblem().value()->find("could not be read"), std::string::npos);
    // Repeated failures for the same cause write one log line.
    EXPECT_EQ(logged.size(), 1u) << "said once";

    // Once the FIFO is gone nothing can be lost: the kept change is saved at the next try.
    std::filesystem::remove(file);
    // The retry timer finds the path free and writes the change it kept.
    clock.advance(SettingsStore::saveRetrySeconds);
    EXPECT_EQ(onDisk(), paused(true));
    EXPECT_FALSE(store->saveProblem().value());
}

TEST_F(SettingsStoreTest, AFailedSaveIsSaidOnceKeptAndSavedOnceTheFileCanBeWritten) {
    std::vector<std::optional<std::string>> published;
    // The subscription stays alive for the whole test, so every published value, including the
    // final clear, is collected.
    const Subscription watching =
        store->saveProblem().subscribe([&](const std::optional<std::string>& why) { published.push_back(why); });
    // Something other than a file where the settings go: a folder, then a FIFO made while running.
    std::filesystem::create_directories(file);
    store->setSettings(paused(true));
    clock.advance(SettingsStore::saveDelay);
    ASSERT_TRUE(store->saveProblem().value());
    EXPECT_NE(store->saveProblem().value()->find("is a folder"), std::string::npos) << *store->saveProblem().value();
    EXPECT_EQ(store->settings(), paused(true)) << "the change is kept";
    EXPECT_TRUE(store->hasUnsavedChanges());
    // Three retries with the same cause add nothing to the log or to the published values.
    clock.advance(SettingsStore::saveRetrySeconds * 3);
    EXPECT_EQ(logged.size(), 1u) << "the retries stay quiet";
    EXPECT_EQ(published.size(), 1u);

    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // The cause changes from a folder to a file that is not regular, and the new cause is logged
    // and published.
    clock.advance(SettingsStore::saveRetrySeconds);
    ASSERT_TRUE(store->saveProblem().value());
    EXPECT_NE(store->saveProblem().value()->find("not a regular file"), std::string::npos);
    EXPECT_EQ(logged.size(), 2u) << "a new cause is said";

    std::filesystem::remove(file);
    clock.advance(SettingsStore::saveRetrySeconds);
    EXPECT_EQ(onDisk(), paused(true));
    EXPECT_FALSE(store->saveProblem().value());
    EXPECT_FALSE(store->hasUnsavedChanges());
    EXPECT_EQ(published.back(), std::nullopt);
    // A successful save clears the problem and leaves no retry timer.
    EXPECT_EQ(clock.pendingCount(), 0u) << "no retry once saved";
}

TEST_F(SettingsStoreTest, ASaveIntoAReadOnlyFolderIsRetriedUntilTheFolderIsWritable) {
    // As root every folder is writable: the store runs in a child that is an ordinary user, on its own folder.
    const std::filesystem::path folderOfOther = folder / "other";
    std::filesystem::create_directories(folderOfOther);
    ::chmod(folder.path().c_str(), 0755);
    ::chown(folderOfOther.c_str(), OtherUser::uid, OtherUser::gid);
    // The child returns an empty string when every check passed, or names the first one that
    // failed.
    const std::string failed = OtherUser::run([&folderOfOther]() -> std::string {
        const std::filesystem::path settings = folderOfOther / "settings.json";
        ManualScheduler scheduler{100};
        SettingsStore other(settings, scheduler, scheduler);
        std::vector<std::string> lines;
        other.log = [&lines](const std::string& line) { lines.push_back(line); };
        other.setSettings(paused(true));
        ::chmod(folderOfOther.c_str(), 0555);
        // The save delay plus two retries, all failing in the read-only folder.
        scheduler.advance(SettingsStore::saveDelay + SettingsStore::saveRetrySeconds * 2);
        // The comparison with 0 requires the message to begin with that phrase.
        if (!other.saveProblem().value() || other.saveProblem().value()->find("cannot write in") != 0) {
            return "no problem published: " + other.saveProblem().value().value_or("");
        }
        if (lines.size() != 1 || lines[0].find("settings cannot be saved") == std::string::npos) {
            return "not said once on the log";
        }
        if (std::filesystem::exists(settings) || other.settings() != paused(true)) {
            return "the change was lost or the file appeared";
        }
        ::chmod(folderOfOther.c_str(), 0755);
        scheduler.advance(SettingsStore::saveRetrySeconds);
        if (other.saveProblem().value() || SettingsIO::load(settings).settings != paused(true)) {
            return "not saved once writable";
        }
        // Quitting while the folder cannot be written: nothing retries after, so the loss is said.
        other.setSettings(paused(false));
        ::chmod(folderOfOther.c_str(), 0555);
        // The quit save fails too. With no retry after it, a third log line must say the changes
        // are lost, and no timer may be left.
        other.saveBeforeQuit();
        if (lines.size() != 3 ||
            lines[2].find("quitting with settings changes that could not be saved") == std::string::npos ||
            lines[2].find("they are lost") == std::string::npos) {
            return "the lost changes were not said at quit: " + lines.back();
        }
        if (scheduler.pendingCount() != 0) {
            return "a retry is left after quit";
        }
        return {};
    });
    EXPECT_EQ(failed, "");
}

TEST_F(SettingsStoreTest, TheQuitSaveLeavesAHandEditedFileAloneWhenNothingChanged) {
    store->setSettings(paused(true));
    clock.advance(SettingsStore::saveDelay);
    ASSERT_TRUE(onDisk().general.paused);

    // The user edits the file by hand while Ferlune runs; nothing changes in the program.
    SettingsIO::save(withDoubleTap(555), file);
    // Nothing is unsaved, so this save writes nothing and the hand edit stays.
    store->saveIfUnsaved();
    EXPECT_EQ(onDisk().feel.doubleTapMS, 555);

    // A change not yet written is written at quit, at once.
    store->setSettings(paused(false));
    // An unsaved change is written at once, and its delayed save is cancelled.
    store->saveIfUnsaved();
    EXPECT_FALSE(onDisk().general.paused);
    EXPECT_EQ(clock.pendingCount(), 0u) << "the delayed save was cancelled";
}

TEST_F(SettingsStoreTest, AFileChangedOutsideIsKeptAsAPreviousCopyBeforeOurChangesAreWritten) {
    const std::string handEdit = "{\"feel\": {\"doubleTapMS\": 555}}   \n";
    struct Case {
        const char* name;
        bool fileAtStart;
        // What happens to the file after start, before our change is saved.
        std::function<void(const std::filesystem::path&)> meanwhile;
        bool kept;
    };
    // The cases show when a copy is kept: an edit or a new file gets one, while an untouched file,
    // a removed file, or one already holding what is about to be written gets none.
    const Case cases[] = {
        {"edited by hand", true, [&](const auto& f) { TempFolder::write(f, handEdit); }, true},
        {"made by hand where there was none", false, [&](const auto& f) { TempFolder::write(f, handEdit); }, true},
        {"untouched", true, [](const auto&) {}, false},
        {"removed by hand", true, [](const auto& f) { std::filesystem::remove(f); }, false},
        {"rewritten with what we are about to write", true,
         [](const auto& f) { TempFolder::write(f, SettingsIO::encode(paused(true))); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the folder, so copies from the previous case do not count.
        std::filesystem::remove_all(file.parent_path());
        if (c.fileAtStart) {
            SettingsIO::save(withDoubleTap(400), file);
        }
        makeStore();
        // Cleared after the store is made, so only what the save logs is counted.
        logged.clear();
        c.meanwhile(file);
        store->setSettings(paused(true));
        clock.advance(SettingsStore::saveDelay);

        EXPECT_EQ(onDisk(), paused(true)) << "our change is written";
        std::vector<std::filesystem::path> copies;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with("settings.previous-")) {
                copies.push_back(entry.path());
            }
        }
        if (!c.kept) {
            EXPECT_TRUE(copies.empty());
            EXPECT_TRUE(logged.empty());
            EXPECT_FALSE(store->fileNotice().value());
            continue;
        }
        ASSERT_EQ(copies.size(), 1u);
        // The copy holds the edited bytes themselves, trailing spaces and newline included, not a
        // re-encoding.
        EXPECT_EQ(TempFolder::read(copies[0]), handEdit) << "the user's bytes, as they were";
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("changed outside Ferlune"), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find(copies[0].filename().string()), std::string::npos) << logged[0];
        ASSERT_TRUE(store->fileNotice().value());
        EXPECT_NE(store->fileNotice().value()->find(copies[0].filename().string()), std::string::npos);

        // Our own file is not taken for an outside edit at the next save.
        store->setSettings(paused(false));
        clock.advance(SettingsStore::saveDelay);
        EXPECT_EQ(logged.size(), 1u);
        store->dismissFileNotice();
        EXPECT_FALSE(store->fileNotice().value());
    }
}

TEST_F(SettingsStoreTest, AnOutsideEditThatCannotBeKeptIsNotWrittenOver) {
    SettingsIO::save(withDoubleTap(400), file);
    makeStore();
    // Too large to copy: the store will not replace it, and says why.
    TempFolder::write(file, std::string(SettingsIO::maxFileBytes + 1, ' '));
    store->setSettings(paused(true));
    clock.advance(SettingsStore::saveDelay);
    EXPECT_EQ(std::filesystem::file_size(file), SettingsIO::maxFileBytes + 1);
    ASSERT_TRUE(store->saveProblem().value());
    EXPECT_NE(store->saveProblem().value()->find("changed outside Ferlune"), std::string::npos);
    EXPECT_TRUE(store->hasUnsavedChanges());
}

TEST_F(SettingsStoreTest, AnUnusableFileIsSaidAtStart) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* said;
    };
    const Case cases[] = {
        {"one bad UTF-8 byte", "{\"feel\": {\"doubleTapMS\": 300}, \"x\": \"\xff\"}", "not valid JSON"},
        {"a top level that is not an object", "[1, 2]", "not an object"},
        {"nested past the limit", std::string(100000, '[') + std::string(100000, ']'), "nest deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        TempFolder::write(file, c.bytes);
        ::testing::internal::CaptureStderr();
        // Each unusable file leaves the defaults and a notice that names the cause and a
        // settings.corrupt- copy. The same notice also appears on stderr.
        makeStore();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(store->settings(), Settings()) << "the defaults";
        ASSERT_TRUE(store->fileNotice().value());
        const std::string& notice = *store->fileNotice().value();
        EXPECT_NE(notice.find(c.said), std::string::npos) << notice;
        EXPECT_NE(notice.find("settings.corrupt-"), std::string::npos) << notice;
        EXPECT_NE(err.find(notice), std::string::npos) << "said on stderr too: " << err;
    }

    // 100 MB (sparse: only its size is ever looked at) is moved aside whole.
    std::filesystem::remove_all(file.parent_path());
    TempFolder::write(file, "{}");
    // 100u << 20 is 100 × 1048576 bytes, past the size limit, so the file is moved aside without
    // being read.
    std::filesystem::resize_file(file, 100u << 20);
    ::testing::internal::CaptureStderr();
    makeStore();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(store->fileNotice().value());
    EXPECT_NE(store->fileNotice().value()->find("larger than"), std::string::npos) << *store->fileNotice().value();
    // Moved aside, so nothing remains at the settings path.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Operations

TEST_F(SettingsStoreTest, OverridesGoOnlyToAnExistingProfileAndAsUsualRemovesThem) {
    Settings start;
    AppProfile profile;
    profile.bundleID = "org.example.Player";
    profile.name = "Player";
    profile.overrides.set(Slot::edgeLeft, ActionConfig(ActionKind::tracks));
    start.apps = {profile};
    store->setSettings(start);
    changes.clear();

    // A random id matches no profile, so nothing changes and no callback runs.
    store->setOverride(Uuid::random(), Slot::edgeLeft, ActionConfig(ActionKind::volume));
    EXPECT_TRUE(changes.empty());

    store->setOverride(profile.id, Slot::edgeRight, ActionConfig(ActionKind::mute)); // not an edge kind
    EXPECT_EQ(store->settings().apps.back().overrides.get(Slot::edgeRight), ActionConfig::none());

    // asUsual removes the override rather than storing it.
    store->setOverride(profile.id, Slot::edgeLeft, ActionConfig::asUsual());
    EXPECT_FALSE(store->settings().apps.back().overrides.contains(Slot::edgeLeft));
}

TEST_F(SettingsStoreTest, GlobalSlotsAreFittedAndMissingPresetSlotsSwitchedOff) {
    store->setGlobal(Slot::cornerTopLeft, ActionConfig(ActionKind::volume)); // an edge kind on a corner
    // The action is fitted to its slot: a kind the slot does not take is stored as none.
    EXPECT_EQ(store->settings().global.get(Slot::cornerTopLeft), ActionConfig::none());

    SlotMap partial;
    partial.set(Slot::edgeLeft, ActionConfig(ActionKind::brightness));
    // A preset that fills one slot switches every other global slot off, as the loop below checks
    // over all slots.
    store->applyPreset(partial);
    EXPECT_EQ(store->settings().global.get(Slot::edgeLeft), ActionConfig(ActionKind::brightness));
    for (Slot slot : allCases<Slot>()) {
        if (slot != Slot::edgeLeft) {
            EXPECT_EQ(store->settings().global.get(slot), ActionConfig::none());
        }
    }
}

TEST_F(SettingsStoreTest, ANamedPresetReplacesOnlyWhatItCarries) {
    Settings start;
    start.flicks.set(Edge::left, ActionConfig(ActionKind::mute));
    store->setSettings(start);

    NamedPreset slotsOnly;
    slotsOnly.slots.set(Slot::edgeRight, ActionConfig(ActionKind::tabs));
    // A preset with only slots leaves the command layer and the flicks as they were.
    store->apply(slotsOnly);
    EXPECT_EQ(store->settings().commandLayer, start.commandLayer);
    EXPECT_EQ(store->settings().flicks, start.flicks);
    EXPECT_EQ(store->settings().global.get(Slot::edgeRight), ActionConfig(ActionKind::tabs));

    NamedPreset full = slotsOnly;
    full.commandLayer = SlotMap{};
    full.commandLayer->set(Slot::edgeTop, ActionConfig(ActionKind::zoom));
    full.flicks = FlickMap{};
    full.flicks->set(Edge::right, ActionConfig(ActionKind::playPause));
    full.flicks->set(Edge::top, ActionConfig(ActionKind::pushToTalk)); // a flick cannot be held
    store->apply(full);
    EXPECT_EQ(store->settings().commandLayer.get(Slot::edgeTop), ActionConfig(ActionKind::zoom));
    EXPECT_EQ(store->settings().commandLayer.get(Slot::edgeLeft), ActionConfig::none());
    EXPECT_EQ(store->settings().controlLayer, start.controlLayer);
    FlickMap expectedFlicks;
    expectedFlicks.set(Edge::right, ActionConfig(ActionKind::playPause));
    // The held kind is dropped, so only the right flick remains, and controlLayer, which presets
    // do not carry, is unchanged.
    EXPECT_EQ(store->settings().flicks, expectedFlicks);
}

TEST_F(SettingsStoreTest, AddingAProfileForAKnownApplicationEnablesIt) {
    const Settings defaults;
    ASSERT_FALSE(defaults.apps.empty());
    const AppProfile existing = defaults.apps.front();
    ASSERT_FALSE(existing.enabled);

    // A known bundle id enables that profile in place, keeping its name and adding no new profile.
    store->addProfile(existing.bundleID, "Another name");
    ASSERT_EQ(store->settings().apps.size(), defaults.apps.size());
    EXPECT_TRUE(store->settings().apps.front().enabled);
    EXPECT_EQ(store->settings().apps.front().name, existing.name);

    store->addProfile("org.example.New", "New");
    ASSERT_EQ(store->settings().apps.size(), defaults.apps.size() + 1);
    EXPECT_EQ(store->settings().apps.back().bundleID, "org.example.New");
    EXPECT_TRUE(store->settings().apps.back().enabled);

    // A saved preset takes the current global slots.
    store->saveCurrentPreset("Mine", std::string(NamedPreset::defaultSymbol));
    ASSERT_EQ(store->settings().customPresets.size(), 1u);
    EXPECT_EQ(store->settings().customPresets[0].slots, store->settings().global);
}

// Export and import

TEST_F(SettingsStoreTest, AnExportedFileImportsBackAsOneUndoableChange) {
    store->setSettings(withDoubleTap(480));
    const std::filesystem::path exported = folder / "out" / "Ferlune.ferlune";
    ASSERT_TRUE(store->exportSettings(exported));

    clock.advance(5);
    store->setSettings(Settings());
    clock.advance(5);
    changes.clear();
    // The 5 s gaps keep the steps apart. Import is then one change, with one callback, and a
    // single undo returns to the defaults set before it.
    EXPECT_EQ(store->importSettings(exported), SettingsStore::ImportResult::imported);
    EXPECT_EQ(store->settings().feel.doubleTapMS, 480);
    EXPECT_EQ(changes.size(), 1u);
    store->undo();
    EXPECT_EQ(store->settings(), Settings());
}

TEST_F(SettingsStoreTest, ImportTakesAPredecessorFileByItsContentNotItsName) {
    const std::filesystem::path nesk = folder / "Old.nesk";
    // A name the store does not use and a field it does not know: the content still imports.
    TempFolder::write(nesk, R"({"feel": {"doubleTapMS": 250}, "unknownField": 1})");
    EXPECT_EQ(store->importSettings(nesk), SettingsStore::ImportResult::imported);
    EXPECT_EQ(store->settings().feel.doubleTapMS, 250);
}

TEST_F(SettingsStoreTest, ImportRefusesWhatIsNotASmallRegularSettingsFileAndChangesNothing) {
    TempFolder::write(folder / "bad.json", "{ not json");
    TempFolder::write(folder / "huge.json", std::string(SettingsIO::maxFileBytes + 1, ' '));
    std::filesystem::create_directories(folder / "folder.json");
    ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);

    struct Case {
        const char* name;
        SettingsStore::ImportResult expected;
    };
    // Undecodable content is told apart from a file that cannot be read at all. None of the cases
    // changes the settings or calls onChange.
    const Case cases[] = {
        {"bad.json", SettingsStore::ImportResult::undecodable},
        {"huge.json", SettingsStore::ImportResult::unreadable},
        {"folder.json", SettingsStore::ImportResult::unreadable},
        // A FIFO with no writer: refused at once instead of waiting for one.
        {"pipe.json", SettingsStore::ImportResult::unreadable},
        {"missing.json", SettingsStore::ImportResult::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->importSettings(folder / c.name), c.expected);
    }
    EXPECT_EQ(store->settings(), Settings());
    EXPECT_TRUE(changes.empty());

    // The refused file stays alone: nothing is copied aside beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Only the four files made above remain; missing.json was never created.
    EXPECT_EQ(names, (std::vector<std::string>{"bad.json", "folder.json", "huge.json", "pipe.json"}));
}

} // namespace
} // namespace ferlune
