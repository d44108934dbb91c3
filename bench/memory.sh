#!/usr/bin/env bash
# The program's memory, threads and shared libraries beside a bare Qt tray program's (build/bench/bare_tray: a tray
# icon and one hidden widget), both launched side by side on the same X server, tray and sound server, and read
# two seconds after each said it was ready, with nothing opened. Needs an X server, a tray and a sound server:
#   scripts/with-services.sh bench/memory.sh [program] [runs] [favourites]
# Each run starts the program with an empty configuration (the tutorial marked done) and, when `favourites` is
# given, that many favourite 4K screenshots (bench/data/make-favourites.py); both quit by SIGTERM.
set -euo pipefail
program=${1:-build/src/App/ferlune}
runs=${2:-3}
favourites=${3:-0}
bare=$(dirname "$0")/../build/bench/bare_tray
[ -x "$program" ] || { echo "memory.sh: no program at $program (build first)" >&2; exit 2; }
[ -x "$bare" ] || { echo "memory.sh: no floor program at $bare (build first)" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "memory.sh: no X server (DISPLAY); run through scripts/with-services.sh" >&2; exit 2; }

T=$(mktemp -d /tmp/ferlune-memory.XXXXXX)
tray=
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
    [ -n "$tray" ] && kill "$tray" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
# An XEmbed tray for both icons.
trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel --height 24 >/dev/null 2>&1 &
tray=$!
sleep 1
if [ "$favourites" -gt 0 ]; then
    python3 "$(dirname "$0")/data/make-favourites.py" "$favourites" "$T/favourites.json"
fi

# Launches "$@" with its output read on a descriptor of its own; sets $pid and waits for a line starting with
# the ready text. Fails when the program ends first.
launch() {
    local readyText=$1 errors=$2
    shift 2
    exec {out}< <(exec "$@" 2>"$errors")
    pid=$!
    pids+=("$pid")
    while IFS= read -r -u "$out" line; do
        [[ $line == "$readyText"* ]] && return 0
    done
    echo "memory.sh: $1 ended before it was ready:" >&2
    cat "$errors" >&2
    exit 1
}
kb() { awk -v f="$2" '$1 == f":" {s += $2} END {print s + 0}' "/proc/$1/smaps_rollup"; }
# One line of figures: Rss and private (clean + dirty) in kB, threads, shared libraries mapped.
figures() {
    local rss private threads libraries
    rss=$(kb "$1" Rss)
    private=$(($(kb "$1" Private_Clean) + $(kb "$1" Private_Dirty)))
    threads=$(ls "/proc/$1/task" | wc -l)
    libraries=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$1/maps" | sort -u | wc -l)
    echo "$rss $private $threads $libraries"
}
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

for run in $(seq 1 "$runs"); do
    export XDG_CONFIG_HOME="$T/config-$run"
    mkdir -p "$XDG_CONFIG_HOME/Ferlune"
    echo '{"general": {"tutorialDone": true}}' >"$XDG_CONFIG_HOME/Ferlune/settings.json"
    if [ "$favourites" -gt 0 ]; then
        cp "$T/favourites.json" "$XDG_CONFIG_HOME/Ferlune/pinned-clips.json"
    fi
    pids=()
    launch "Ferlune is running" "$T/program-$run" "$program"
    programPid=$pid
    launch "ready" "$T/bare-$run" "$bare"
    barePid=$pid
    # Well inside the tray wait, after which a program without a tray would open its settings window.
    sleep 2
    read -r pRss pPrivate pThreads pLibraries < <(figures "$programPid")
    read -r bRss bPrivate bThreads bLibraries < <(figures "$barePid")
    echo "run $run: Rss $(mb "$pRss") MB beside $(mb "$bRss") MB ($(ratio "$pRss" "$bRss")x, goal <= 1.4x);" \
        "private $(mb "$pPrivate") MB beside $(mb "$bPrivate") MB ($(ratio "$pPrivate" "$bPrivate")x);" \
        "threads $pThreads beside $bThreads; shared libraries $pLibraries beside $bLibraries"
    if [ "$run" = "$runs" ]; then
        echo "The program's threads: $(cat /proc/"$programPid"/task/*/comm | sort | uniq -c | awk '{printf "%s%s", sep, ($1 > 1 ? $1 "x " : "") $2; sep = ", "}')"
        echo "Resident memory beyond the bare tray program's, by mapping (kB, largest first):"
        for p in "$programPid" "$barePid"; do
            awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6 ? $6 : "[anonymous]")} /^Rss:/ {rss[name] += $2}
                 END {for (n in rss) print rss[n], n}' "/proc/$p/smaps" >"$T/by-mapping-$p"
        done
        awk 'NR == FNR {bare[$2] = $1; next} {d = $1 - bare[$2]; if (d > 200) printf "%8d  %s\n", d, $2}' \
            "$T/by-mapping-$barePid" "$T/by-mapping-$programPid" | sort -rn | head -15
    fi
    for p in "$programPid" "$barePid"; do
        kill -TERM "$p"
        while kill -0 "$p" 2>/dev/null; do sleep 0.05; done
    done
done
