#!/usr/bin/env bash
# Starts a headless GNOME Shell (mutter with one virtual monitor) with a session bus of its own, for tests of what
# Ferlune does in a GNOME Wayland session, and stops it with everything it started.
#
#   scripts/wayland/gnome-shell.sh COMMAND...      runs COMMAND once the shell is up, then stops it
#   scripts/wayland/gnome-shell.sh --serve FILE    writes the shell's environment to FILE once it is up, and
#                                                  runs until it is stopped (SIGTERM)
#
# COMMAND (or whoever reads FILE, lines of NAME=VALUE) reaches the shell's Wayland display through
# FERLUNE_WAYLAND_DISPLAY and FERLUNE_WAYLAND_RUNTIME_DIR (a client's WAYLAND_DISPLAY and XDG_RUNTIME_DIR), and its
# remote desktop service on the bus of DBUS_SESSION_BUS_ADDRESS. The bus is the shell's alone: what an earlier shell
# or test left on another bus (a remote desktop service still going away, accessibility services it started) is
# never taken for this one's, and what the shell starts through the bus ends with it. The shell asks the system bus
# for logind, which a headless test machine may not run: a private bus stands in for it. Exits 3 when gnome-shell
# is not installed or does not come up within 30 seconds.
set -euo pipefail
. "$(dirname "$0")/processes.sh"
watch_parent "$@"

if ! command -v gnome-shell >/dev/null; then
    echo "gnome-shell.sh: gnome-shell is not installed" >&2
    exit 3
fi

T=$(mktemp -d /tmp/ferlune-gnome-shell.XXXXXX)
end_with_script
remove_at_end "$T"

mkdir -p "$T/run" "$T/home"
chmod 700 "$T/run"
display="wayland-ferlune-$$"

start dbus-daemon --session --nofork --print-address=3 3>"$T/system-bus" >"$T/system-bus.log" 2>&1
start dbus-daemon --session --nofork --print-address=3 3>"$T/session-bus" >"$T/session-bus.log" 2>&1
for _ in $(seq 1 50); do [ -s "$T/system-bus" ] && [ -s "$T/session-bus" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$T/session-bus")
export DBUS_SESSION_BUS_ADDRESS

start env DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$T/system-bus")" XDG_RUNTIME_DIR="$T/run" HOME="$T/home" \
    XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory \
    gnome-shell --headless --wayland --virtual-monitor 1024x768 --wayland-display="$display" \
    >"$T/gnome-shell.log" 2>&1

up=""
for _ in $(seq 1 300); do
    if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.gnome.Mutter.RemoteDesktop 2>/dev/null | grep -q true &&
        [ -S "$T/run/$display" ]; then
        up=1
        break
    fi
    kill -0 "${STARTED[-1]}" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$up" ]; then
    echo "gnome-shell.sh: gnome-shell did not come up; its log:" >&2
    tail -n 30 "$T/gnome-shell.log" >&2
    exit 3
fi

export FERLUNE_WAYLAND_DISPLAY="$display" FERLUNE_WAYLAND_RUNTIME_DIR="$T/run"
if [ "${1:-}" = "--serve" ]; then
    printf 'FERLUNE_WAYLAND_DISPLAY=%s\nFERLUNE_WAYLAND_RUNTIME_DIR=%s\nDBUS_SESSION_BUS_ADDRESS=%s\n' \
        "$display" "$T/run" "$DBUS_SESSION_BUS_ADDRESS" >"$2.part"
    mv "$2.part" "$2"
    while kill -0 "${STARTED[-1]}" 2>/dev/null; do sleep 0.2; done
    echo "gnome-shell.sh: gnome-shell ended" >&2
    exit 3
fi
# In the background, so that a signal to this script ends it at once and not only once COMMAND is done.
start "$@"
wait "${STARTED[-1]}"
