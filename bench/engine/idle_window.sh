#!/usr/bin/env bash
# The cost of a window where nothing moves: the game's menu left alone in a window of a virtual display
# (Xvfb), drawn by SDL's software renderer, as the share of one core the game's process uses.
#
#   bash bench/engine/idle_window.sh [quorvex executable] [seconds] [scene]
#
# Two runs of the same menu differ only in how long they stay idle; the difference of their CPU times over
# the difference of their lengths leaves start-up out. Needs Xvfb and /usr/bin/time.
set -euo pipefail
exe=${1:-build/release/src/quorvex}
seconds=${2:-10}
scene=${3:-menu}
command -v Xvfb >/dev/null || { echo "idle_window: Xvfb is not installed" >&2; exit 2; }
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" SDL_RENDER_DRIVER=software ALSOFT_DRIVERS=null
# CPU seconds (user + system) of one run of `frames` frames at 60 a second, on a fresh data folder.
cpu() {
    rm -rf "$work/data"
    /usr/bin/time -f "%U %S" -o "$work/time" "$exe" --scene "$scene" --frames "$1" --data-dir "$work/data" \
        --log-level error >/dev/null 2>&1
    awk '{ print $1 + $2 }' "$work/time"
}
short=$(cpu 120)
long=$(cpu $((120 + seconds * 60)))
awk -v s="$short" -v l="$long" -v t="$seconds" -v sc="$scene" \
    'BEGIN { printf "idle " sc " in a software-drawn window: %.3f of a core (%.2f s CPU over %d s idle)\n", (l - s) / t, l - s, t }'
