#include "SettingsStore.h"

#include "GestureCore/ActionKind.h"
#include "GestureCore/RegularFile.h"
#include "GestureCore/SettingsIO.h"
#include "Platform/Concurrency/Clock.h"
#include "SettingsBackup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace ferlune {

SettingsStore::SettingsStore(std::filesystem::path file, Executor& main, const Clock& clock)
    : file_(std::move(file)), main_(main), clock_(clock) {
    log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    SettingsIO::LoadResult loaded = SettingsIO::load(file_);
    maySave_ = loaded.mayOverwrite();
    loadProblem_ = loaded.problem;
    lastSeen_ = std::move(loaded.bytes);
    settings_.set(std::move(loaded.settings));
    const std::string name = file_.filename().string();
    switch (loaded.status) {
    case SettingsIO::LoadStatus::decoded:
    case SettingsIO::LoadStatus::missing:
        break;
    case SettingsIO::LoadStatus::undecodable:
    case SettingsIO::LoadStatus::unreadable:
        if (loaded.copiedTo) {
            notice(name + " could not be used (" + loaded.problem + "); it is kept as " +
                   loaded.copiedTo->filename().string() + " and Ferlune runs on the default settings");
        } else {
            notice(name + " could not be read (" + loaded.problem +
                   "); Ferlune runs on the default settings and leaves the file as it is");
        }
        break;
    }
}

SettingsStore::~SettingsStore() {
    saveWork_.cancel();
    retryWork_.cancel();
    lifetime_.end();
}

Subscription SettingsStore::subscribe(std::function<void(const Settings&)> observer) {
    return settings_.subscribe(std::move(observer));
}

Subscription SettingsStore::subscribeUndo(std::function<void(const std::optional<Settings>&)> observer) {
    return undoValue_.subscribe(std::move(observer));
}

void SettingsStore::setSettings(Settings next) {
    if (notifying_) {
        deferred_.push_back(std::move(next));
        return;
    }
    change(std::move(next));
    while (!deferred_.empty()) {
        Settings later = std::move(deferred_.front());
        deferred_.pop_front();
        change(std::move(later));
    }
}

void SettingsStore::change(Settings next) {
    if (next == settings_.value()) {
        return;
    }
    const double now = clock_.now();
    Settings previous = settings_.value();
    notifying_ = true;
    if (!isUndoing_ && (!lastChange_ || now - *lastChange_ > undoBurstSeconds)) {
        undoValue_.set(std::move(previous));
    }
    lastChange_ = now;
    unsaved_ = true;
    settings_.set(std::move(next));
    if (onChange) {
        onChange(settings_.value());
    }
    notifying_ = false;
    scheduleSave();
}

void SettingsStore::undo() {
    if (!undoValue_.value()) {
        return;
    }
    Settings restored = *undoValue_.value();
    isUndoing_ = true;
    setSettings(std::move(restored));
    isUndoing_ = false;
    undoValue_.set(std::nullopt);
    lastChange_.reset();
}

void SettingsStore::scheduleSave() {
    saveWork_.cancel();
    saveWork_ = main_.postAfter(saveDelay, lifetime_, [this] { write(); });
}

void SettingsStore::write() {
    if (readOnly_) {
        return;
    }
    retryWork_.cancel();
    if (!maySave_) {
        if (!unsaved_) {
            return;
        }
        // The file that could not be read is never saved over; once it is gone, nothing is lost by saving.
        struct stat info {};
        if (::lstat(file_.c_str(), &info) == 0 || errno != ENOENT) {
            saveFailed(file_.filename().string() + " could not be read (" + loadProblem_ + ") and is left as it is");
            return;
        }
        maySave_ = true;
    }
    std::string bytes = SettingsIO::encode(settings_.value());
    if (!keepOutsideEdit(bytes)) {
        return;
    }
    if (const RegularFile::WriteResult written = RegularFile::write(file_, bytes, RegularFile::Links::follow);
        !written) {
        saveFailed(written.problem);
        return;
    }
    lastSeen_ = std::move(bytes);
    unsaved_ = false;
    if (saveProblem_.value()) {
        saveProblem_.set(std::nullopt);
        if (log) {
            log("Ferlune: settings saved again to " + file_.string());
        }
    }
}

bool SettingsStore::keepOutsideEdit(const std::string& ours) {
    const RegularFile::ReadResult onDisk =
        RegularFile::read(file_, SettingsIO::maxFileBytes, RegularFile::Links::follow);
    const std::string name = file_.filename().string();
    if (onDisk.missing() || (onDisk && (*onDisk == lastSeen_ || *onDisk == ours))) {
        return true;
    }
    if (!onDisk) {
        // A folder or a FIFO at the name fails the write itself, which says so.
        if (onDisk.error == EISDIR || onDisk.error == EINVAL) {
            return true;
        }
        saveFailed(name + " was changed outside Ferlune and cannot be read (" + onDisk.problem() +
                   "); it is left as it is");
        return false;
    }
    const std::optional<std::filesystem::path> copy = SettingsBackup::saveBytes(*onDisk, file_);
    if (!copy) {
        saveFailed(name + " was changed outside Ferlune and could not be copied aside; it is left as it is");
        return false;
    }
    notice(name +
           " was changed outside Ferlune while Ferlune had changes of its own to save; that version is kept "
           "as " +
           copy->filename().string());
    return true;
}

void SettingsStore::notice(std::string text) {
    if (log) {
        log("Ferlune: " + text);
    }
    fileNotice_.set(std::move(text));
}

void SettingsStore::saveFailed(std::string why) {
    if (quitting_) {
        saveProblem_.set(std::move(why));
        return;
    }
    if (saveProblem_.value() != why) {
        // Said once for as long as the same cause lasts; the retries stay quiet.
        if (log) {
            log("Ferlune: settings cannot be saved: " + why + "; changes are kept and saved once that works");
        }
        saveProblem_.set(std::move(why));
    }
    retryWork_ = main_.postAfter(saveRetrySeconds, lifetime_, [this] {
        if (unsaved_) {
            write();
        }
    });
}

void SettingsStore::saveIfUnsaved() {
    saveWork_.cancel();
    if (unsaved_) {
        write();
    }
}

void SettingsStore::saveBeforeQuit() {
    saveWork_.cancel();
    if (!unsaved_ || readOnly_) {
        return;
    }
    quitting_ = true;
    write();
    quitting_ = false;
    retryWork_.cancel();
    if (unsaved_ && log) {
        log("Ferlune: quitting with settings changes that could not be saved (" +
            saveProblem_.value().value_or("unknown cause") + "); they are lost");
    }
}

void SettingsStore::setGlobal(Slot slot, const ActionConfig& config) {
    Settings next = settings();
    next.global.set(slot, Settings::sanitize(config, slot, false));
    setSettings(std::move(next));
}

void SettingsStore::setOverride(const Uuid& profile, Slot slot, const ActionConfig& config) {
    Settings next = settings();
    const auto found =
        std::find_if(next.apps.begin(), next.apps.end(), [&](const AppProfile& p) { return p.id == profile; });
    if (found == next.apps.end()) {
        return;
    }
    if (config.kind == ActionKind::asUsual) {
        found->overrides.erase(slot);
    } else {
        found->overrides.set(slot, Settings::sanitize(config, slot, true));
    }
    setSettings(std::move(next));
}

namespace {

void fillGlobal(Settings& settings, const SlotMap& slots) {
    for (Slot slot : allCases<Slot>()) {
        settings.global.set(slot, Settings::sanitize(entryOrNone(slots, slot), slot, false));
    }
}

void fillLayer(SlotMap& layer, const SlotMap& from) {
    for (Slot slot : edgeSlots()) {
        layer.set(slot, Settings::sanitize(entryOrNone(from, slot), slot, false));
    }
}

} // namespace

void SettingsStore::applyPreset(const SlotMap& slots) {
    Settings next = settings();
    fillGlobal(next, slots);
    setSettings(std::move(next));
}

void SettingsStore::apply(const NamedPreset& preset) {
    Settings next = settings();
    fillGlobal(next, preset.slots);
    if (preset.commandLayer) {
        fillLayer(next.commandLayer, *preset.commandLayer);
    }
    if (preset.controlLayer) {
        fillLayer(next.controlLayer, *preset.controlLayer);
    }
    if (preset.flicks) {
        const std::vector<ActionKind> allowed = flickKinds();
        FlickMap flicks;
        preset.flicks->forEach([&](Edge edge, const ActionConfig& config) {
            if (std::find(allowed.begin(), allowed.end(), config.kind) != allowed.end()) {
                flicks.set(edge, config);
            }
        });
        next.flicks = flicks;
    }
    setSettings(std::move(next));
}

void SettingsStore::saveCurrentPreset(std::string name, std::string symbol) {
    Settings next = settings();
    next.customPresets.push_back(NamedPreset::capture(std::move(name), std::move(symbol), next));
    setSettings(std::move(next));
}

void SettingsStore::addProfile(const std::string& bundleID, const std::string& name) {
    Settings next = settings();
    const auto found =
        std::find_if(next.apps.begin(), next.apps.end(), [&](const AppProfile& p) { return p.bundleID == bundleID; });
    if (found != next.apps.end()) {
        found->enabled = true;
    } else {
        AppProfile profile;
        profile.bundleID = bundleID;
        profile.name = name;
        profile.enabled = true;
        next.apps.push_back(std::move(profile));
    }
    setSettings(std::move(next));
}

bool SettingsStore::exportSettings(const std::filesystem::path& file) const {
    try {
        SettingsIO::save(settings(), file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

SettingsStore::ImportResult SettingsStore::importSettings(const std::filesystem::path& file) {
    const RegularFile::ReadResult bytes = RegularFile::read(file, SettingsIO::maxFileBytes, RegularFile::Links::follow);
    if (!bytes) {
        return ImportResult::unreadable;
    }
    try {
        setSettings(SettingsIO::decode(*bytes));
    } catch (const SettingsIO::DecodeError&) {
        return ImportResult::undecodable;
    }
    return ImportResult::imported;
}

} // namespace ferlune
