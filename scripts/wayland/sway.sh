#!/usr/bin/env bash
# Runs sway headless for the tests, with XWayland, until killed. Usage: sway.sh FOLDER
# FOLDER (made if missing) becomes the compositor's runtime folder; once sway answers on its IPC socket, FOLDER/env
# holds WAYLAND_DISPLAY, SWAYSOCK and DISPLAY (its XWayland server) as NAME=VALUE lines. sway refuses to run as
# root: as root it runs as the unprivileged user nobody, who then owns FOLDER. FOLDER goes when the script ends.
set -euo pipefail
. "$(dirname "$0")/processes.sh"
watch_parent "$@"
dir=$1
end_with_script
private_folder "$dir"
config="$dir/config"
# No bar, no wallpaper, XWayland started at once so that DISPLAY can be given out.
cat >"$config" <<'CONFIG'
xwayland enable
output * bg #202020 solid_color
exec_always sh -c 'echo "$DISPLAY" > "$XDG_RUNTIME_DIR/display"'
CONFIG
as=()
if [ "$(id -u)" = 0 ]; then
    chown -R nobody:nogroup "$dir"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --pdeathsig TERM --)
fi
export XDG_RUNTIME_DIR=$dir WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
start "${as[@]}" env HOME="$dir" sway -c "$config" >"$dir/sway.log" 2>&1
pid=${STARTED[-1]}
for _ in $(seq 1 150); do
    sock=$(ls "$dir"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
    wayland=$(cd "$dir" && ls wayland-[0-9] 2>/dev/null | head -n1 || true)
    if [ -n "$sock" ] && [ -n "$wayland" ] && [ -s "$dir/display" ]; then
        printf 'WAYLAND_DISPLAY=%s\nSWAYSOCK=%s\nDISPLAY=%s\n' "$wayland" "$sock" "$(cat "$dir/display")" >"$dir/env.tmp"
        mv "$dir/env.tmp" "$dir/env"
        wait $pid
    fi
    kill -0 $pid 2>/dev/null || { echo "sway.sh: sway ended; see $dir/sway.log" >&2; exit 1; }
    sleep 0.1
done
echo "sway.sh: sway did not answer within 15 seconds; see $dir/sway.log" >&2
exit 1
