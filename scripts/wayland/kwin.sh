#!/usr/bin/env bash
# Runs kwin_wayland on a virtual output for the tests, with XWayland and a session bus of its own, until killed.
# Usage: kwin.sh FOLDER. Once KWin's script loader answers, FOLDER/env holds WAYLAND_DISPLAY, DISPLAY, XAUTHORITY
# (XWayland's) and DBUS_SESSION_BUS_ADDRESS as NAME=VALUE lines.
# Debian gives kwin_wayland a file capability, which a container's bounding set refuses at exec: as root the script
# runs an uncapped copy bound over the original inside a mount namespace of its own, where KWin finds its plugins.
# FOLDER goes when the script ends.
set -euo pipefail
. "$(dirname "$0")/processes.sh"
watch_parent "$@"
dir=$1
mkdir -p "$dir"
chmod 700 "$dir"
if [ -z "${FERLUNE_KWIN_INSIDE:-}" ] && [ "$(id -u)" = 0 ] && command -v getcap >/dev/null &&
    [ -n "$(getcap /usr/bin/kwin_wayland 2>/dev/null)" ]; then
    cp /usr/bin/kwin_wayland "$dir/kwin_wayland"
    export FERLUNE_KWIN_INSIDE=1
    exec unshare -m -- sh -c 'mount --bind "$1/kwin_wayland" /usr/bin/kwin_wayland && exec "$2" "$1"' sh "$dir" "$0"
fi
end_with_script
remove_at_end "$dir"
export XDG_RUNTIME_DIR=$dir
unset DISPLAY WAYLAND_DISPLAY
start dbus-daemon --session --nofork --print-address=3 --nosyslog 3>"$dir/bus" >"$dir/bus.log" 2>&1
for _ in $(seq 1 50); do [ -s "$dir/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus")
# KWin starts the program it is given once XWayland runs, with DISPLAY naming it.
printf '#!/bin/sh\necho "$XAUTHORITY" > "%s/xauthority"\necho "$DISPLAY" > "%s/display"\n' "$dir" "$dir" \
    >"$dir/tell-display"
chmod +x "$dir/tell-display"
start kwin_wayland --virtual --no-lockscreen --no-global-shortcuts --socket wayland-ferlune --xwayland \
    --width 1280 --height 800 "$dir/tell-display" >"$dir/kwin.log" 2>&1
pid=${STARTED[-1]}
for _ in $(seq 1 200); do
    if [ -s "$dir/display" ] && dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.freedesktop.DBus.Introspectable.Introspect >/dev/null 2>&1; then
        printf 'WAYLAND_DISPLAY=wayland-ferlune\nDISPLAY=%s\nXAUTHORITY=%s\nDBUS_SESSION_BUS_ADDRESS=%s\n' \
            "$(cat "$dir/display")" "$(cat "$dir/xauthority")" "$DBUS_SESSION_BUS_ADDRESS" >"$dir/env.tmp"
        mv "$dir/env.tmp" "$dir/env"
        wait $pid
    fi
    kill -0 $pid 2>/dev/null || { echo "kwin.sh: kwin_wayland ended; see $dir/kwin.log" >&2; exit 1; }
    sleep 0.1
done
echo "kwin.sh: KWin did not answer within 20 seconds; see $dir/kwin.log" >&2
exit 1
