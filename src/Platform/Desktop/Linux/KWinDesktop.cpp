#include "KWinDesktop.h"

#include "KWinScripting.h"
#include "Platform/Concurrency/Executor.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace ferlune {

namespace {

// The watcher: the active window and the desktops, at start and at every change. Plasma 6 tells desktops as
// objects in a list, Plasma 5.27 as numbers from 1.
constexpr const char* watcher = R"(
function text(value) {
    return typeof value === "string" ? value : "";
}
function tell() {
    var w = ferlune.active();
    var current, count;
    if (ferlune.six) {
        count = workspace.desktops.length;
        current = workspace.desktops.indexOf(workspace.currentDesktop);
    } else {
        count = workspace.desktops;
        current = workspace.currentDesktop - 1;
    }
    ferlune.report(JSON.stringify({
        front: w ? { appID: text(w.desktopFileName), wmClass: text(w.resourceClass),
                     instance: text(w.resourceName), pid: w.pid } : null,
        current: current, count: count }));
}
if (ferlune.six) {
    workspace.windowActivated.connect(tell);
    workspace.desktopsChanged.connect(tell);
} else {
    workspace.clientActivated.connect(tell);
    workspace.numberDesktopsChanged.connect(tell);
}
workspace.currentDesktopChanged.connect(tell);
tell();
)";

// Every window with what the window commands read of it, and the screens with the room panels leave.
constexpr const char* snapshotBody = R"(
function rect(g) { return [g.x, g.y, g.width, g.height]; }
var out = { active: null, windows: [], screens: [], showing: null };
var a = ferlune.active();
if (a) { out.active = String(a.internalId); }
var list = ferlune.windows();
for (var i = 0; i < list.length; ++i) {
    var w = list[i];
    var area = workspace.clientArea(KWin.MaximizeArea, w);
    var g = w.frameGeometry;
    var desktop = w.onAllDesktops ? -1
        : (ferlune.six ? workspace.desktops.indexOf(w.desktops[0]) : w.desktop - 1);
    out.windows.push({ id: String(w.internalId), pid: w.pid, normal: !!w.normalWindow, desktop: desktop,
        frame: rect(g), fullScreen: !!w.fullScreen, hidden: !!w.minimized,
        maximized: g.x === area.x && g.y === area.y && g.width === area.width && g.height === area.height });
}
if (ferlune.six) {
    for (var s = 0; s < workspace.screens.length; ++s) {
        var output = workspace.screens[s];
        out.screens.push({ frame: rect(workspace.clientArea(KWin.ScreenArea, output, workspace.currentDesktop)),
            visible: rect(workspace.clientArea(KWin.MaximizeArea, output, workspace.currentDesktop)) });
    }
} else {
    for (var n = 0; n < workspace.numScreens; ++n) {
        out.screens.push({ frame: rect(workspace.clientArea(KWin.ScreenArea, n, workspace.currentDesktop)),
            visible: rect(workspace.clientArea(KWin.MaximizeArea, n, workspace.currentDesktop)) });
    }
}
// Plasma 5.27 tells no show-desktop state, only toggles it: taken as not showing, the toggle then always runs.
if (typeof workspace.showingDesktop === "boolean") {
    out.showing = workspace.showingDesktop;
} else if (typeof workspace.slotToggleShowDesktop === "function") {
    out.showing = false;
}
ferlune.done(JSON.stringify(out));
)";

std::optional<Rect> rectOf(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 4) {
        return std::nullopt;
    }
    for (const auto& number : value) {
        if (!number.is_number()) {
            return std::nullopt;
        }
    }
    return Rect{value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>()};
}

bool flag(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

std::string textOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::int64_t> integerOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(found->get<double>()));
}

// A JavaScript string literal of an id KWin gave (a UUID in braces).
std::string quotedId(const std::string& id) {
    std::string out = "\"";
    for (const char c : id) {
        if (c != '"' && c != '\\' && c != '\n') {
            out += c;
        }
    }
    return out + "\"";
}

std::string number(double value) {
    return std::to_string(static_cast<long long>(std::llround(value)));
}

} // namespace

const char* KWinDesktop::watcherScript() {
    return watcher;
}

const char* KWinDesktop::snapshotScript() {
    return snapshotBody;
}

std::optional<KWinDesktop::Report> KWinDesktop::parseReport(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    Report report;
    const auto front = json.find("front");
    if (front != json.end() && front->is_object()) {
        report.front = CompositorFrontApplication::Window{
            .appID = textOf(*front, "appID"),
            .wmClass = textOf(*front, "wmClass"),
            .instance = textOf(*front, "instance"),
            .pid = integerOf(*front, "pid").value_or(0),
        };
    }
    const auto count = integerOf(json, "count").value_or(0);
    report.count = count > 0 ? static_cast<int>(count) : 0;
    if (const auto current = integerOf(json, "current"); current && *current >= 0 && *current < count) {
        report.current = static_cast<int>(*current);
    }
    return report;
}

std::optional<KWinDesktop::Snapshot> KWinDesktop::parseSnapshot(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    Snapshot shot;
    if (const auto active = json.find("active"); active != json.end() && active->is_string()) {
        shot.active = active->get<std::string>();
    }
    if (const auto windows = json.find("windows"); windows != json.end() && windows->is_array()) {
        for (const auto& window : *windows) {
            const auto frame = window.is_object() ? rectOf(window.value("frame", nlohmann::json())) : std::nullopt;
            if (!frame || textOf(window, "id").empty()) {
                continue;
            }
            WindowFacts facts{.id = textOf(window, "id"),
                              .pid = integerOf(window, "pid").value_or(0),
                              .normal = flag(window, "normal"),
                              .desktop = std::nullopt,
                              .frame = *frame,
                              .state = {.maximized = flag(window, "maximized"),
                                        .fullScreen = flag(window, "fullScreen"),
                                        .hidden = flag(window, "hidden")}};
            if (const auto desktop = integerOf(window, "desktop"); desktop && *desktop >= Windows::allDesktops) {
                facts.desktop = static_cast<int>(*desktop);
            }
            shot.windows.push_back(std::move(facts));
        }
    }
    if (const auto screens = json.find("screens"); screens != json.end() && screens->is_array()) {
        for (const auto& screen : *screens) {
            const auto frame = screen.is_object() ? rectOf(screen.value("frame", nlohmann::json())) : std::nullopt;
            const auto visible = screen.is_object() ? rectOf(screen.value("visible", nlohmann::json())) : std::nullopt;
            if (frame && visible) {
                shot.screens.push_back({*frame, *visible});
            }
        }
    }
    if (const auto showing = json.find("showing"); showing != json.end() && showing->is_boolean()) {
        shot.showingDesktop = showing->get<bool>();
    }
    return shot;
}

KWinDesktop::KWinDesktop(std::unique_ptr<KWinScripting> scripting, CompositorFrontApplication& front, Executor& main)
    : scripting_(std::move(scripting)), front_(front), main_(main) {
    scripting_->watch(watcher, [this, lifetime = lifetime_.token()](const std::string& text) {
        auto report = parseReport(text);
        if (!report) {
            return;
        }
        main_.post(lifetime, [this, report = std::move(*report)] {
            report_ = report;
            front_.activeWindowIs(report.front);
            // The main thread's reads answer from the last snapshot: one after each change keeps it near.
            snapshot(false);
        });
    });
    snapshot(false);
}

KWinDesktop::~KWinDesktop() {
    lifetime_.end();
    scripting_.reset();
}

KWinDesktop::Snapshot KWinDesktop::snapshot(bool wait) {
    if (wait) {
        if (const auto text = scripting_->runAndWait(snapshotBody)) {
            if (auto shot = parseSnapshot(*text)) {
                std::lock_guard lock(mutex_);
                last_ = std::move(*shot);
            }
        }
    } else {
        scripting_->run(snapshotBody, [this, lifetime = lifetime_.token()](std::optional<std::string> text) {
            auto shot = text ? parseSnapshot(*text) : std::nullopt;
            if (!shot || !lifetime.alive()) {
                return;
            }
            std::lock_guard lock(mutex_);
            last_ = std::move(*shot);
        });
    }
    std::lock_guard lock(mutex_);
    return last_;
}

const KWinDesktop::WindowFacts* KWinDesktop::find(const Snapshot& shot, Windows::Id window) const {
    const auto found = internalIds_.find(window);
    if (found == internalIds_.end()) {
        return nullptr;
    }
    for (const auto& facts : shot.windows) {
        if (facts.id == found->second) {
            return &facts;
        }
    }
    return nullptr;
}

Windows::Id KWinDesktop::idOf(const std::string& internalId) {
    const auto found = ids_.find(internalId);
    if (found != ids_.end()) {
        return found->second;
    }
    const Windows::Id id = nextId_++;
    ids_[internalId] = id;
    internalIds_[id] = internalId;
    return id;
}

std::optional<std::string> KWinDesktop::internalIdOf(Windows::Id window) {
    std::lock_guard lock(mutex_);
    const auto found = internalIds_.find(window);
    return found != internalIds_.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

std::optional<std::string> KWinDesktop::command(const std::string& body, bool wait) {
    if (wait) {
        return scripting_->runAndWait(body);
    }
    scripting_->run(body, [](std::optional<std::string>) {});
    return std::string();
}

bool KWinDesktop::step(bool next) {
    if (!report_.current) {
        return false;
    }
    const int to = *report_.current + (next ? 1 : -1);
    if (to < 0 || to >= report_.count) {
        return false;
    }
    return switchTo(to);
}

bool KWinDesktop::switchTo(int index) {
    if (index < 0 || index >= report_.count) {
        return false;
    }
    const std::string i = std::to_string(index);
    command("if (ferlune.six) { workspace.currentDesktop = workspace.desktops[" + i +
                "]; } else { workspace.currentDesktop = " + i + " + 1; }\nferlune.done(\"\");",
            false);
    // Told now rather than at the watcher's report, so that a second step in the same moment goes on from here.
    report_.current = index;
    return true;
}

std::vector<Windows::Id> KWinDesktop::View::list() {
    const Snapshot shot = desktop_.snapshot(waits_);
    std::lock_guard lock(desktop_.mutex_);
    std::vector<Id> ids;
    for (const auto& window : shot.windows) {
        ids.push_back(desktop_.idOf(window.id));
    }
    return ids;
}

std::optional<Windows::Id> KWinDesktop::View::active() {
    const Snapshot shot = desktop_.snapshot(waits_);
    std::lock_guard lock(desktop_.mutex_);
    return shot.active ? std::optional<Id>(desktop_.idOf(*shot.active)) : std::nullopt;
}

std::optional<std::int64_t> KWinDesktop::View::ownerPid(Id window) {
    std::lock_guard lock(desktop_.mutex_);
    const auto* facts = desktop_.find(desktop_.last_, window);
    return facts != nullptr && facts->pid > 0 ? std::optional<std::int64_t>(facts->pid) : std::nullopt;
}

bool KWinDesktop::View::isNormal(Id window) {
    std::lock_guard lock(desktop_.mutex_);
    const auto* facts = desktop_.find(desktop_.last_, window);
    return facts != nullptr && facts->normal;
}

std::optional<int> KWinDesktop::View::desktop(Id window) {
    std::lock_guard lock(desktop_.mutex_);
    const auto* facts = desktop_.find(desktop_.last_, window);
    return facts != nullptr ? facts->desktop : std::nullopt;
}

std::optional<Rect> KWinDesktop::View::frame(Id window) {
    std::lock_guard lock(desktop_.mutex_);
    const auto* facts = desktop_.find(desktop_.last_, window);
    return facts != nullptr ? std::optional<Rect>(facts->frame) : std::nullopt;
}

Windows::State KWinDesktop::View::state(Id window) {
    std::lock_guard lock(desktop_.mutex_);
    const auto* facts = desktop_.find(desktop_.last_, window);
    return facts != nullptr ? facts->state : State{};
}

bool KWinDesktop::View::moveResize(Id window, Rect frame) {
    const auto id = desktop_.internalIdOf(window);
    if (!id) {
        return false;
    }
    // A Wayland window takes its new size when its client has drawn it: the answer waits for the first change
    // KWin sees, or comes at once when the frame changed already or needs no change.
    const std::string target = "{ x: " + number(frame.x) + ", y: " + number(frame.y) +
                               ", width: " + number(frame.width) + ", height: " + number(frame.height) + " }";
    const auto answer = desktop_.command("var w = ferlune.find(" + quotedId(*id) + ");\n" +
                                             R"(if (!w) {
    ferlune.done("gone");
} else {
    var same = function (a, b) {
        return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
    };
    var told = false;
    var tell = function () {
        if (told) { return; }
        told = true;
        var g = w.frameGeometry;
        ferlune.done(JSON.stringify([g.x, g.y, g.width, g.height]));
    };
    if (w.setMaximize) { w.setMaximize(false, false); }
    var before = w.frameGeometry;
    var target = )" + target + R"(;
    w.frameGeometryChanged.connect(tell);
    w.frameGeometry = target;
    if (same(before, target) || !same(w.frameGeometry, before)) { tell(); }
})",
                                         waits_);
    if (!answer) {
        return false;
    }
    if (waits_) {
        const auto json = nlohmann::json::parse(*answer, nullptr, false);
        const auto after = rectOf(json);
        if (!after) {
            return false;
        }
        std::lock_guard lock(desktop_.mutex_);
        for (auto& facts : desktop_.last_.windows) {
            if (facts.id == *id) {
                facts.frame = *after;
                facts.state.maximized = false;
            }
        }
    }
    return true;
}

bool KWinDesktop::View::maximize(Id window) {
    const auto id = desktop_.internalIdOf(window);
    return id && desktop_.command("var w = ferlune.find(" + quotedId(*id) +
                                      ");\nif (w) { w.setMaximize(true, true); }\nferlune.done(w ? \"ok\" : \"gone\");",
                                  waits_);
}

bool KWinDesktop::View::activate(Id window) {
    const auto id = desktop_.internalIdOf(window);
    return id && desktop_.command("var w = ferlune.find(" + quotedId(*id) +
                                      ");\n"
                                      "if (w) { w.minimized = false;\n"
                                      "    if (ferlune.six) { workspace.activeWindow = w; } else { "
                                      "workspace.activeClient = w; } }\n"
                                      "ferlune.done(w ? \"ok\" : \"gone\");",
                                  waits_);
}

bool KWinDesktop::View::iconify(Id window) {
    const auto id = desktop_.internalIdOf(window);
    return id && desktop_.command("var w = ferlune.find(" + quotedId(*id) +
                                      ");\nif (w) { w.minimized = true; }\nferlune.done(w ? \"ok\" : \"gone\");",
                                  waits_);
}

std::optional<bool> KWinDesktop::View::showingDesktop() {
    return desktop_.snapshot(waits_).showingDesktop;
}

bool KWinDesktop::View::setShowingDesktop(bool showing) {
    {
        std::lock_guard lock(desktop_.mutex_);
        desktop_.last_.showingDesktop = showing;
    }
    return desktop_
        .command(std::string("if (typeof workspace.showingDesktop === \"boolean\") {\n"
                             "    workspace.showingDesktop = ") +
                     (showing ? "true" : "false") +
                     ";\n} else {\n    workspace.slotToggleShowDesktop();\n}\nferlune.done(\"\");",
                 waits_)
        .has_value();
}

std::vector<Windows::Screen> KWinDesktop::View::screens() {
    std::lock_guard lock(desktop_.mutex_);
    return desktop_.last_.screens;
}

} // namespace ferlune
