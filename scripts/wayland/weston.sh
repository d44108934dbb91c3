#!/usr/bin/env bash
# Runs weston headless for the tests, with XWayland, until killed: the compositor that offers Ferlune nothing of
# windows or desktops. Usage: weston.sh FOLDER. Once it runs, FOLDER/env holds WAYLAND_DISPLAY and DISPLAY as
# NAME=VALUE lines. FOLDER goes when the script ends.
set -euo pipefail
. "$(dirname "$0")/processes.sh"
watch_parent "$@"
dir=$1
end_with_script
private_folder "$dir"
export XDG_RUNTIME_DIR=$dir
unset DISPLAY WAYLAND_DISPLAY
start weston --backend=headless-backend.so --xwayland --socket=wayland-ferlune --idle-time=0 --width=1280 --height=800 \
    --log="$dir/weston.log" >"$dir/weston.out" 2>&1
pid=${STARTED[-1]}
for _ in $(seq 1 150); do
    display=$(sed -n 's/.*xserver listening on display \(:[0-9][0-9]*\).*/\1/p' "$dir/weston.log" 2>/dev/null | head -n1 || true)
    if [ -S "$dir/wayland-ferlune" ] && [ -n "$display" ]; then
        printf 'WAYLAND_DISPLAY=wayland-ferlune\nDISPLAY=%s\n' "$display" >"$dir/env.tmp"
        mv "$dir/env.tmp" "$dir/env"
        wait $pid
    fi
    kill -0 $pid 2>/dev/null || { echo "weston.sh: weston ended; see $dir/weston.log" >&2; exit 1; }
    sleep 0.1
done
echo "weston.sh: weston did not start within 15 seconds; see $dir/weston.log" >&2
exit 1
