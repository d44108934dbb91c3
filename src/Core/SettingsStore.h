#pragma once

#include "GestureCore/NamedPreset.h"
#include "GestureCore/Settings.h"
#include "GestureCore/SlotMap.h"
#include "GestureCore/Uuid.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Published.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ferlune {

class Clock;

// Owns the running application's one Settings value and its file: reads the file when created, publishes the
// value to the views, keeps one undo step, tells its owner of every real change and writes the file shortly after
// the last change. Main thread only.
class SettingsStore {
public:
    // Changes this close together share one undo step.
    static constexpr double undoBurstSeconds = 1.0;
    // The file is written this long after the last change.
    static constexpr double saveDelay = 0.4;
    // While saving fails, it is tried again this often.
    static constexpr double saveRetrySeconds = 5.0;

    enum class ImportResult { imported, unreadable, undecodable };

    // Reads `file` now; never saves and never calls onChange while being created. `main` runs the delayed save,
    // `clock` times the undo bursts.
    SettingsStore(std::filesystem::path file, Executor& main, const Clock& clock);
    // Cancels the delayed save: a store that is gone writes nothing.
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const Settings& settings() const { return settings_.value(); }
    // The change rule: an equal value does nothing; any other becomes the settings, may record the undo step,
    // calls onChange and schedules the save. A write made while onChange or an observer runs is applied right
    // after that notification ends, never inside it.
    void setSettings(Settings next);
    // The views' subscription to the settings, called after every real change.
    [[nodiscard]] Subscription subscribe(std::function<void(const Settings&)> observer);

    const std::optional<Settings>& undoValue() const { return undoValue_.value(); }
    [[nodiscard]] Subscription subscribeUndo(std::function<void(const std::optional<Settings>&)> observer);
    void undo();

    void setGlobal(Slot slot, const ActionConfig& config);
    // Nothing happens when no profile has `profile` as its identifier.
    void setOverride(const Uuid& profile, Slot slot, const ActionConfig& config);
    void applyPreset(const SlotMap& slots);
    void apply(const NamedPreset& preset);
    void saveCurrentPreset(std::string name, std::string symbol);
    void addProfile(const std::string& bundleID, const std::string& name);

    // Writes the current settings to `file`, replacing it atomically. False when it could not.
    bool exportSettings(const std::filesystem::path& file) const;
    // Replaces the settings with those in `file` (one change: undoable, applied, saved). Only a regular file of
    // at most SettingsIO::maxFileBytes is read, and a file that does not decode is left where it is, untouched.
    ImportResult importSettings(const std::filesystem::path& file);

    // The settings window closing, and quit: cancels the delayed save and writes now, but only when a change has
    // not reached the file yet, so that a file edited by hand while nothing changed here stays as it is.
    void saveIfUnsaved();
    // At quit: as saveIfUnsaved, and changes that still cannot be written are said to be lost, since no retry
    // comes after.
    void saveBeforeQuit();
    bool hasUnsavedChanges() const { return unsaved_; }
    // False when the file existed but could not be read (and could not be copied aside): the store then never
    // writes over it, so that the user's settings are not lost to the defaults, until that file is gone.
    bool maySave() const { return maySave_; }
    // Why the last save failed, while changes wait to be saved: a full or read-only folder, a folder or FIFO
    // where the file goes. The changes stay in memory and saving is tried again every saveRetrySeconds until it
    // works; then this is none again.
    Published<std::optional<std::string>>& saveProblem() { return saveProblem_; }
    const Published<std::optional<std::string>>& saveProblem() const { return saveProblem_; }
    // Something about the file the user should know, until dismissed: the file read at start could not be used
    // and was set aside, or the file was edited by another program while changes of ours waited to be saved, and
    // that version was kept as a settings.previous-*.json copy before ours was written. Said on `log` too.
    Published<std::optional<std::string>>& fileNotice() { return fileNotice_; }
    const Published<std::optional<std::string>>& fileNotice() const { return fileNotice_; }
    void dismissFileNotice() { fileNotice_.set(std::nullopt); }
    // Where a failed save and its end are said, once each; stderr unless replaced.
    std::function<void(const std::string&)> log;
    // The screenshot launch reads the user's settings but must never write them.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    const std::filesystem::path& fileURL() const { return file_; }

    // Called with the new settings after every real change; the application delegate installs it.
    std::function<void(const Settings&)> onChange;

private:
    void change(Settings next);
    void scheduleSave();
    void write();
    // Before a write: a file another program changed since we last read or wrote it is copied aside first.
    // False when it could not be (the write must not go ahead).
    bool keepOutsideEdit(const std::string& ours);
    void saveFailed(std::string why);
    void notice(std::string text);

    std::filesystem::path file_;
    Executor& main_;
    const Clock& clock_;
    Published<Settings> settings_;
    Published<std::optional<Settings>> undoValue_;
    DelayedTask saveWork_;
    DelayedTask retryWork_;
    Published<std::optional<std::string>> saveProblem_;
    Published<std::optional<std::string>> fileNotice_;
    // The file's bytes as we last read or wrote them; none when there was no file (or it could not be read).
    std::optional<std::string> lastSeen_;
    // Why the file read at start could not be used, when it could not.
    std::string loadProblem_;
    bool isUndoing_ = false;
    // None stands for "long ago": the first change always records an undo step.
    std::optional<double> lastChange_;
    bool maySave_ = true;
    bool readOnly_ = false;
    bool unsaved_ = false;
    bool quitting_ = false;
    bool notifying_ = false;
    std::deque<Settings> deferred_;
    // Delayed work does nothing once the store is gone.
    Lifetime lifetime_;
};

} // namespace ferlune
