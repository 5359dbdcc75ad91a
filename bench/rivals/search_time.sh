#!/usr/bin/env bash
# The wall time of the levers search, one or more builds of quorvex_rivals side by side on the same
# levels, each writing into its own copy of the levers table (tools/rivals/runs.json is never touched).
# It counts the races asked for and those the workers' memo answered. The tables they write are compared
# (a search that begins at the table's levers keeps those still in their bands, so it may write another
# table than a search from scratch; both must pass `--check`).
#
#   bash bench/rivals/search_time.sh LEVELS JOBS EXE [EXE...]
#   e.g. bash bench/rivals/search_time.sh 13,15 8 /tmp/rivals_before build/release/tools/rivals/quorvex_rivals
#
# Pin it to the cores it may use (`taskset -c 0-7 bash bench/rivals/search_time.sh ...`). With KEEP=DIR
# set, each build's table and trace are copied there as they are written (runsN.json, outN.txt); KINDS=K,L
# searches only those kinds; LIMIT=S stops a build's search after S seconds (its time then "over S s");
# COLD=1 searches every run from scratch (`--cold`: a build from before it searched so anyway).
set -euo pipefail
levels=$1
jobs=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
n=0
for exe in "$@"; do
    n=$((n + 1))
    cp "$root/tools/rivals/runs.json" "$work/runs$n.json"
    start=$(date +%s.%N)
    status=0
    (cd "$root" && QUORVEX_SEARCH_TRACE=1 ${LIMIT:+timeout "$LIMIT"} "$exe" --search --levels "$levels" \
        ${KINDS:+--kinds "$KINDS"} ${COLD:+--cold} --jobs "$jobs" --levers "$work/runs$n.json") \
        >"$work/out$n.txt" 2>&1 || status=$?
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v x="$exe" -v st="$status" -v l="$levels" -v j="$jobs" \
        'BEGIN { printf "search of levels %s, %d jobs, %s: %.1f s (exit %d)", l, j, x, e - s, st }'
    # Every race the search asks for is one indented trace line (the verdicts at the end are not); the
    # memo's answers say "raced before"; the races idle workers ran ahead of a run's search are lines of
    # their own.
    asked=$(grep -c '^  .* skill .* wait ' "$work/out$n.txt" || true)
    memo=$(grep -c 'raced before' "$work/out$n.txt" || true)
    ahead=$(grep -c 'raced ahead' "$work/out$n.txt" || true)
    echo ", $asked races asked for, $memo of them from the memo, $ahead raced ahead by idle workers"
    if [ -n "${KEEP:-}" ]; then cp "$work/runs$n.json" "$work/out$n.txt" "$KEEP/"; fi
done
for k in $(seq 2 "$n"); do
    if cmp -s "$work/runs1.json" "$work/runs$k.json"; then
        echo "build $k: the same levers table as build 1"
    else
        echo "build $k: a DIFFERENT levers table from build 1"
        diff "$work/runs1.json" "$work/runs$k.json" | head -20
    fi
done
