#include "LoginItem.h"

#include "AppIdentity.h"
#include "ConfigPaths.h"
#include "GestureCore/RegularFile.h"
#include "Platform/Desktop/DesktopFile.h"

#include <QString>

#include <cstdio>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace ferlune {

namespace {

bool isValidUtf8(const std::string& text) {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return decoded.toUtf8() == QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The entry counts as switched off when the user (or a desktop's settings) hid it or disabled it in place.
bool entryIsOff(const std::string& contents) {
    std::istringstream lines(contents);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
            return true;
        }
    }
    return false;
}

} // namespace

LoginItem::LoginItem(std::filesystem::path autostartFile, std::filesystem::path executable,
                     std::function<void(const std::string&)> log)
    : file_(std::move(autostartFile)), executable_(std::move(executable)), log_(std::move(log)) {
    if (!log_) {
        log_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    }
    refresh();
}

std::filesystem::path LoginItem::defaultFile() {
    return ConfigPaths::configHome() / "autostart" / (std::string(appID) + ".desktop");
}

std::optional<std::string> LoginItem::execValue(const std::filesystem::path& executable) {
    const std::string path = executable.string();
    if (path.empty() || !executable.is_absolute() || !isValidUtf8(path)) {
        return std::nullopt;
    }
    // First the quoting of an argument: inside double quotes, `"`, backquote, `$` and `\` take a backslash,
    // and `%` is doubled since it starts a field code everywhere.
    std::string quoted = "\"";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return std::nullopt;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    // Then the escaping of every string value, which readers undo first: each backslash doubles again.
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') {
            value += '\\';
        }
        value += c;
    }
    return value;
}

void LoginItem::refresh() {
    if (const RegularFile::ReadResult bytes =
            RegularFile::read(file_, DesktopFile::maxFileBytes, RegularFile::Links::follow)) {
        state.set(entryIsOff(*bytes) ? State::disabled : State::enabled);
        return;
    }
    state.set(execValue(executable_) ? State::disabled : State::unavailable);
}

void LoginItem::set(bool enabled) {
    std::error_code ec;
    if (enabled) {
        const std::optional<std::string> exec = execValue(executable_);
        if (!exec) {
            log_("Ferlune: login item change failed: the program's path cannot be written into a desktop entry");
            refresh();
            return;
        }
        const std::string entry = "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Ferlune\n"
                                  "Comment=Trackpad edges as controls\n"
                                  "Exec=" +
                                  *exec +
                                  "\n"
                                  "Icon=" +
                                  std::string(appID) +
                                  "\n"
                                  "Terminal=false\n"
                                  "X-GNOME-Autostart-enabled=true\n";
        if (const RegularFile::WriteResult written = RegularFile::write(file_, entry, RegularFile::Links::follow, 0644);
            !written) {
            log_("Ferlune: login item change failed: " + written.problem);
        }
    } else if (!std::filesystem::remove(file_, ec) && ec) {
        log_("Ferlune: login item change failed: " + ec.message());
    }
    refresh();
}

} // namespace ferlune
