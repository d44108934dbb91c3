#!/usr/bin/env bash
# Runs a command with the services the tests need, all private to this run and stopped afterwards:
# a session bus (dbus-run-session), an X server with a window manager (Xvfb + openbox; the run fails when either
# does not come up) and a sound server
# (PulseAudio with no hardware, or PipeWire with FERLUNE_SOUND_SERVER=pipewire). Their addresses reach the
# command as DISPLAY, PULSE_SERVER and DBUS_SESSION_BUS_ADDRESS; FERLUNE_TEST_SERVICES lists what was started.
set -euo pipefail

if [ -z "${FERLUNE_INSIDE_BUS:-}" ]; then
    export FERLUNE_INSIDE_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

T=$(mktemp -d /tmp/ferlune-services.XXXXXX)
PIDS=()
cleanup() {
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[$i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT

started=(dbus)

# The tests' own scratch folders (gtest's TempDir), so that two runs on one machine never share one.
mkdir -p "$T/t"
export TEST_TMPDIR="$T/t/"

# X server and window manager, on the first display whose lock the X server itself can take. Not -displayfd: with
# it the server writes no /tmp/.X<n>-lock, and another server that then finds a stale lock of a dead one on that
# display (XWayland does) removes the lock together with /tmp/.X11-unix/X<n>, our server's socket, and openbox
# can no longer open the display. Xvfb takes a lock atomically, clears the stale lock and socket of a dead server
# and refuses a display whose lock belongs to a live one; the display is ours once the lock holds our server's pid.
# -noreset: a server resets when its last client goes, and refuses connections meanwhile; the xprop that checks it
# is up was that last client, and openbox, started just after it, could not open the display (1 start in 12).
fail() {
    echo "with-services: $1" >&2
    [ -n "${2:-}" ] && [ -s "$2" ] && tail -n 20 "$2" >&2
    exit 1
}
live_lock() { [ -r "$1" ] && kill -0 "$(tr -dc 0-9 <"$1")" 2>/dev/null; }
x_up=""
for n in $(seq 1 199); do
    live_lock "/tmp/.X$n-lock" && continue
    Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp -noreset >"$T/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 1 300); do
        kill -0 "$xvfb" 2>/dev/null || break
        if [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb" ] && [ -S "/tmp/.X11-unix/X$n" ] &&
            DISPLAY=":$n" xprop -root >/dev/null 2>&1; then
            x_up=1
            break
        fi
        sleep 0.1
    done
    if [ -n "$x_up" ] && kill -0 "$xvfb" 2>/dev/null; then
        PIDS+=("$xvfb")
        break
    fi
    x_up=""
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
done
[ -n "$x_up" ] || fail "Xvfb did not start on any free display; its last log:" "$T/xvfb.log"
export DISPLAY=":$n"
openbox --sm-disable >"$T/openbox.log" 2>&1 &
PIDS+=($!)
wm_up=""
for _ in $(seq 1 300); do
    kill -0 "${PIDS[-1]}" 2>/dev/null || break
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        wm_up=1
        break
    fi
    sleep 0.1
done
if [ -z "$wm_up" ]; then
    tail -n 20 "$T/xvfb.log" >&2
    fail "openbox did not come up on $DISPLAY; its log:" "$T/openbox.log"
fi
# openbox publishes itself before it has finished starting, and a window mapped meanwhile can be lost to it for
# good (never framed nor listed). A probe window, mapped again until the manager lists it, shows it is past its
# start; the list is empty again before the command runs.
for _ in $(seq 1 30); do
    xmessage -title ferlune-wm-probe probe >/dev/null 2>&1 &
    probe=$!
    listed=
    for _ in $(seq 1 20); do
        xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "# 0x" && listed=1 && break
        sleep 0.05
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    [ -n "$listed" ] && break
done
[ -n "$listed" ] || fail "openbox on $DISPLAY never took a window; its log:" "$T/openbox.log"
for _ in $(seq 1 100); do
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "# 0x" || break
    sleep 0.05
done
started+=(x11)

# Sound server: PulseAudio with no default.pa (no hardware probing), or, with FERLUNE_SOUND_SERVER=pipewire,
# PipeWire with its PulseAudio layer and session manager. The tests load their own sinks and sources.
mkdir -p "$T/run" "$T/home"
chmod 700 "$T/run"
export XDG_RUNTIME_DIR="$T/run"
if [ "${FERLUNE_SOUND_SERVER:-pulseaudio}" = "pipewire" ]; then
    export PULSE_SERVER="unix:$T/run/pulse/native"
    HOME="$T/home" pipewire >"$T/pw.log" 2>&1 &
    PIDS+=($!)
    for _ in $(seq 1 100); do [ -S "$T/run/pipewire-0" ] && break; sleep 0.1; done
    HOME="$T/home" wireplumber >"$T/wp.log" 2>&1 &
    PIDS+=($!)
    HOME="$T/home" pipewire-pulse >"$T/pp.log" 2>&1 &
    PIDS+=($!)
else
    export PULSE_SERVER="unix:$T/run/native"
    HOME="$T/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=file:"$T/pa.log" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$T/run/native" </dev/null >"$T/pa.out" 2>&1 &
    PIDS+=($!)
fi
for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if pactl info >/dev/null 2>&1; then
    started+=(audio)
else
    echo "with-services: the sound server (${FERLUNE_SOUND_SERVER:-pulseaudio}) did not start" >&2
    unset PULSE_SERVER
fi

export FERLUNE_TEST_SERVICES="${started[*]}"
echo "with-services: started ${FERLUNE_TEST_SERVICES}"
"$@"
