#!/usr/bin/env bash
# Fails, naming the files, when a C or C++ source differs from what .clang-format makes of it.
# Fix with: git ls-files '*.cpp' '*.hpp' '*.h' '*.c' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(git ls-files -z '*.cpp' '*.hpp' '*.h' '*.c' '*.cc' |
      xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run 2>&1 |
      sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "These files are not formatted (run clang-format -i on them):" >&2
  echo "$bad" | sed 's/^/  /' >&2
  exit 1
fi
