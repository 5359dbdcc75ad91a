#!/usr/bin/env bash
# Builds the game and plays it in a window, with the local backend on loopback. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
bin=build/release
data=${XDG_DATA_HOME:-$HOME/.local/share}/quorvex
mkdir -p "$data/backend"
backend_pid=""
if [ -x "$bin/backend/quorvex-backend" ]; then
  port=${QUORVEX_BACKEND_PORT:-8787}
  "$bin/backend/quorvex-backend" --port "$port" --bind 127.0.0.1 --data-dir "$data/backend" \
      >>"$data/backend.log" 2>&1 &
  backend_pid=$!
  trap '[ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true' EXIT
  # The game tests the connection as it starts: give the backend up to 5 s to listen first.
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  set -- --backend "http://127.0.0.1:$port" "$@"
fi
"$bin/src/quorvex" "$@"
