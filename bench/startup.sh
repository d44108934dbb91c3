#!/usr/bin/env bash
# The program as launched: the time from exec to ready ("Ferlune is running.": tray icon made, touch input
# started) and its memory once the on-screen displays have been made on the idle turn after, with the settings
# window never opened. Needs an X server, a tray and a sound server; run it through the services script:
#   scripts/with-services.sh bench/startup.sh [program] [runs]
# Each run starts with an empty configuration (the tutorial marked done) and quits by SIGTERM.
set -euo pipefail
program=${1:-build/src/App/ferlune}
runs=${2:-5}
[ -x "$program" ] || { echo "startup.sh: no program at $program (build first)" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "startup.sh: no X server (DISPLAY); run through scripts/with-services.sh" >&2; exit 2; }

T=$(mktemp -d /tmp/ferlune-startup.XXXXXX)
tray=
cleanup() {
    [ -n "$tray" ] && kill "$tray" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
# An XEmbed tray for the icon.
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 >/dev/null 2>&1 &
tray=$!
sleep 1

micros() { echo "${EPOCHREALTIME/./}"; }
readyTimes=()
cpuTimes=()
for run in $(seq 1 "$runs"); do
    export XDG_CONFIG_HOME="$T/config-$run"
    mkdir -p "$XDG_CONFIG_HOME/Ferlune"
    echo '{"general": {"tutorialDone": true}}' >"$XDG_CONFIG_HOME/Ferlune/settings.json"
    start=$(micros)
    exec {out}< <(exec "$program" 2>"$T/stderr-$run")
    pid=$!
    ready=
    while IFS= read -r -u "$out" line; do
        if [[ $line == "Ferlune is running"* ]]; then
            ready=$(micros)
            # Time on a CPU and time waiting for one, summed over the threads, as the line is read: a loaded
            # machine makes the second grow more than the first. The first may include the start of the idle
            # turn's work after ready.
            read -r oncpu waiting < <(cat /proc/"$pid"/task/*/schedstat 2>/dev/null |
                awk '{c += $1; w += $2} END {printf "%d %d\n", c / 1e6, w / 1e6}')
            break
        fi
    done
    if [ -z "$ready" ]; then
        echo "startup.sh: the program ended before it was ready:" >&2
        cat "$T/stderr-$run" >&2
        exit 1
    fi
    readyTimes+=($(((ready - start) / 1000)))
    cpuTimes+=("$oncpu")
    # Well inside the tray wait, after which a program without a tray would open its settings window.
    sleep 2
    rollup=$(cat "/proc/$pid/smaps_rollup")
    rss=$(awk '/^Rss:/ {print $2}' <<<"$rollup")
    private=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' <<<"$rollup")
    dirty=$(awk '/^Private_Dirty:/ {print $2}' <<<"$rollup")
    mb() { echo "$(($1 / 1024)).$((($1 % 1024) * 10 / 1024))"; }
    # Private_Clean is mostly library code that no other process maps here; on a desktop that runs other Qt
    # programs those pages are shared.
    echo "run $run: ready after $(((ready - start) / 1000)) ms ($oncpu ms on a CPU, $waiting ms waiting for one); Rss $(mb "$rss") MB, private $(mb "$private") MB" \
        "(of which dirty $(mb "$dirty") MB)"
    if [ "$run" = "$runs" ]; then
        echo "Where the resident memory of the last run lies (kB, largest first; private = private dirty):"
        awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6 ? $6 : "[anonymous]")}
             /^Rss:/ {rss[name] += $2}
             /^Private_Dirty:/ {priv[name] += $2}
             END {for (n in rss) printf "%8d %8d  %s\n", rss[n], priv[n], n}' "/proc/$pid/smaps" |
            sort -rn | head -20 | sed 's/^/  Rss /; s/^\(  Rss *[0-9]*\) /\1  private /'
        echo "Threads: $(ls "/proc/$pid/task" | wc -l)"
    fi
    kill -TERM "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    exec {out}<&-
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
largest() { printf '%s\n' "$@" | sort -n | tail -1; }
echo "Time to ready over $runs runs (ms): median $(median "${readyTimes[@]}"), max $(largest "${readyTimes[@]}")" \
    "(goal ≤ 150); on a CPU: median $(median "${cpuTimes[@]}"), max $(largest "${cpuTimes[@]}")"
