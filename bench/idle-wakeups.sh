#!/usr/bin/env bash
# Counts how often the running program wakes up while nothing happens: no finger on a trackpad, no copy, no
# sound. Each wake-up of a thread ends with the thread blocking again, which the kernel counts as a voluntary
# context switch; the sum over all threads across a quiet period, after start-up has settled, is the figure.
#
#   scripts/with-services.sh bench/idle-wakeups.sh build/src/App/ferlune [seconds] [limit per second]
#
# It runs the program with a settings folder of its own (FERLUNE_IDLE_SETTINGS, else only the tutorial done, so
# that no window waits for input), an output
# on the private sound server and, when trayer is installed, a tray for its icon, as on a desktop. Prints the wake-ups per thread and per second; with
# a limit, fails when the rate exceeds it.
set -euo pipefail

binary=${1:?usage: idle-wakeups.sh <ferlune binary> [seconds] [limit per second]}
seconds=${2:-10}
limit=${3:-}
settle=${FERLUNE_IDLE_SETTLE:-4}

if [ -z "${DISPLAY:-}" ]; then
    echo "idle-wakeups: no X server (run it under scripts/with-services.sh)" >&2
    # Skipped, unless CI is set: then a missing service is a failure.
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi

T=$(mktemp -d /tmp/ferlune-idle.XXXXXX)
PIDS=()
cleanup() {
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[$i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT

export HOME="$T/home" XDG_CONFIG_HOME="$T/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Ferlune"
settings='{"general":{"tutorialDone":true}}'
printf '%s\n' "${FERLUNE_IDLE_SETTINGS:-$settings}" >"$XDG_CONFIG_HOME/Ferlune/settings.json"

# The private sound server of scripts/with-services.sh has no output until one is loaded.
if [[ " ${FERLUNE_TEST_SERVICES:-} " == *" audio "* ]]; then
    pactl load-module module-null-sink sink_name=speakers >/dev/null
fi
if [ -n "${DISPLAY:-}" ] && command -v trayer >/dev/null; then
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 --transparent false \
        >"$T/trayer.log" 2>&1 &
    PIDS+=($!)
fi

"$binary" >"$T/ferlune.log" 2>&1 &
pid=$!
PIDS+=("$pid")
for _ in $(seq 1 200); do
    grep -q "Ferlune is running." "$T/ferlune.log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "Ferlune is running." "$T/ferlune.log" 2>/dev/null; then
    echo "idle-wakeups: the program did not start:" >&2
    cat "$T/ferlune.log" >&2
    exit 2
fi
sleep "$settle"

# One line per thread: id, voluntary switches, name.
snapshot() {
    for task in /proc/"$pid"/task/*; do
        local id=${task##*/} switches name
        switches=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null) || continue
        name=$(cat "$task/comm" 2>/dev/null) || continue
        echo "$id $switches $name"
    done
}

snapshot >"$T/before"
sleep "$seconds"
snapshot >"$T/after"

# Threads present at both ends; one that came or went in between is counted from what is left of it.
awk -v seconds="$seconds" '
    NR == FNR { before[$1] = $2; next }
    {
        name = $3
        for (i = 4; i <= NF; i++) name = name " " $i
        woke = $2 - (($1 in before) ? before[$1] : 0)
        total += woke
        printf "  %-20s %6d\n", name, woke
    }
    END { printf "wake-ups: %d in %d s, %.2f per second\n", total, seconds, total / seconds }
' "$T/before" "$T/after" | tee "$T/report"

if [ -n "$limit" ]; then
    rate=$(awk '/^wake-ups:/ {print $(NF-2)}' "$T/report")
    if awk -v rate="$rate" -v limit="$limit" 'BEGIN { exit !(rate > limit) }'; then
        echo "idle-wakeups: $rate per second is more than $limit" >&2
        exit 1
    fi
fi
