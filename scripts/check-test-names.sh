#!/usr/bin/env bash
# Lists the tests twice, each time discovering them afresh from the built executables, and fails when
# the two listings differ or a name carries a parameter's raw bytes: ctest -R, rerun-failed and CI
# history all need a test to keep its name.
# usage: scripts/check-test-names.sh [preset]   (default dev; build it first)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
build=build/$preset
[ -d "$build/tests" ] || { echo "no $build/tests: build the $preset preset first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in 1 2; do
  # Discovery runs again once its cached list is gone.
  find "$build/tests" -name '*_tests.cmake' -delete
  ctest --test-dir "$build" -N | grep -E '^ *Test +#' | sed -E 's/^ *Test +#[0-9]+: //' >"$work/$round"
done
status=0
if [ ! -s "$work/1" ]; then
  echo "no tests listed" >&2; exit 1
fi
if ! diff -u "$work/1" "$work/2"; then
  echo "test names differ between two listings" >&2; status=1
fi
if grep -E 'byte object|GetParam\(\)' "$work/1"; then
  echo "test names above print a parameter's bytes: give its table a name generator" >&2; status=1
fi
[ $status -eq 0 ] && echo "$(wc -l <"$work/1") test names, the same in both listings"
exit $status
