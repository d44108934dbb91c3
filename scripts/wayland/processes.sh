# Sourced by the compositor scripts here: every process a script starts ends with the script, however it ends.
#
#   watch_parent "$@"     first thing in a script: it gets SIGTERM when the process that started it ends (a test that
#                         fails or is killed), so that its EXIT trap still runs
#   start COMMAND...      runs COMMAND in the background, in a process group of its own (its own children go with
#                         it), and gets it SIGTERM should the script die without running its traps
#   stop_started          SIGTERM to every group started, last first; SIGKILL to what is left after 10 seconds;
#                         removes the paths given to remove_at_end
#   remove_at_end PATH    PATH goes when the script ends
#   end_with_script       sets the traps that run stop_started however the script ends (EXIT; TERM and INT exit)
#   private_folder DIR    makes DIR, readable by its owner alone, and removes it when the script ends
#
# A script calls end_with_script before its first `start`. A test that times out is killed with SIGKILL together with
# everything it runs, this script included, and no trap runs; an XWayland its compositor started has left that tree by
# then. So a watcher outside the tree ends the groups and removes the paths once the script is gone, whichever way it
# went.

watch_parent() {
    if [ "${FERLUNE_WATCHED_PID:-}" != "$$" ]; then
        export FERLUNE_WATCHED_PID=$$ FERLUNE_WATCHED_PARENT=$PPID
        exec setpriv --pdeathsig TERM -- "$0" "$@"
    fi
    # A parent gone before the signal was asked for sends none.
    if [ "$(sed 's/.*) //' /proc/$$/stat | cut -d' ' -f2)" != "$FERLUNE_WATCHED_PARENT" ]; then
        exit 0
    fi
}

STARTED=()
ENDS=""
set -m

# Whether process $1 runs (a zombie waiting to be reaped does not).
running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# What the watcher does: waits for the script, then ends its groups and removes its paths, unless the script did.
ends_watcher() {
    local script=$1 list=$2 kind value
    while running "$script"; do sleep 0.5; done
    [ -f "$list" ] || exit 0
    while read -r kind value; do [ "$kind" = g ] && kill -TERM -- "-$value" 2>/dev/null; done <"$list"
    sleep 2
    while read -r kind value; do
        case $kind in
        g) kill -KILL -- "-$value" 2>/dev/null ;;
        p) rm -rf "$value" ;;
        esac
    done <"$list"
    rm -f "$list"
}

at_end() {
    if [ -z "$ENDS" ]; then
        ENDS=$(mktemp /tmp/ferlune-ends.XXXXXX)
        setsid -f bash -c "$(declare -f running ends_watcher); ends_watcher $$ '$ENDS'" </dev/null >/dev/null 2>&1
    fi
    echo "$1 $2" >>"$ENDS"
}

start() {
    setpriv --pdeathsig TERM -- "$@" &
    STARTED+=($!)
    at_end g "$!"
}

remove_at_end() {
    at_end p "$1"
}

end_with_script() {
    trap stop_started EXIT
    trap 'exit 0' TERM INT
}

private_folder() {
    remove_at_end "$1"
    mkdir -p "$1"
    chmod 700 "$1"
}

stop_started() {
    local i pid left
    # Quiet from here on: bash would report each group it ends ("Terminated") as a job of its own.
    exec 2>/dev/null
    for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do
        kill -TERM -- "-${STARTED[$i]}" 2>/dev/null || kill -TERM "${STARTED[$i]}" 2>/dev/null || true
    done
    # Until every process of the groups is gone (an XWayland ends after its compositor, and one killed early
    # leaves its display's lock and socket behind), or 10 seconds have passed.
    local deadline=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$deadline" ]; do
        left=""
        for pid in "${STARTED[@]}"; do kill -0 -- "-$pid" 2>/dev/null && left=1; done
        [ -z "$left" ] && break
        sleep 0.1
    done
    for pid in "${STARTED[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "$ENDS" ]; then
        sed -n 's/^p //p' "$ENDS" | while read -r path; do rm -rf "$path"; done
        rm -f "$ENDS"
    fi
}
