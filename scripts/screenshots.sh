#!/usr/bin/env bash
# Renders every scene headless into docs/screenshots/ for the README. Each `shot` line is one picture:
#   shot FILE FRAMES [game arguments...]
# The game starts in a fresh data folder against a local backend of its own; `--scene NAME` goes to NAME
# once start-up has decided between sign-in and menu, `--race LEVEL[:STYLE[:KIND]]` starts straight into a
# race.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target quorvex quorvex-backend >/dev/null
bin=build/release/src/quorvex
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
port=$((20000 + RANDOM % 30000))  # a free port is likely; the backend refuses to start on a taken one
mkdir -p "$work/backend"
build/release/backend/quorvex-backend --port "$port" --bind 127.0.0.1 --data-dir "$work/backend" \
    >"$work/backend.log" 2>&1 &
backend_pid=$!
trap 'kill "$backend_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

shot() {
  local file=$1 frames=$2
  shift 2
  local data="$work/${file%.png}"
  mkdir -p "$data"
  if "$bin" --headless --size 960x640 --frames "$frames" --data-dir "$data" --backend "http://127.0.0.1:$port" \
      --log-level error --screenshot "$out/$file" "$@"; then
    echo "$out/$file"
  else
    echo "failed: $file ($*)" >&2
    return 1
  fi
}

shot login.png 120
shot menu.png 200 --scene menu --setting menuPopup=none
shot menu-car-choice.png 200 --scene menu
shot menu-profile.png 220 --scene menu --setting menuPopup=profile
shot menu-challenge-result.png 200 --scene menu --setting menuPopup=result
shot menu-challenges.png 200 --scene menu --setting menuPopup=challenges
shot menu-records.png 200 --scene menu --setting menuPopup=records
shot menu-friends.png 200 --scene menu --setting menuPopup=friends
shot menu-friend-search.png 220 --scene menu --setting menuPopup=search
shot menu-friend-requests.png 200 --scene menu --setting menuPopup=requests
shot menu-music.png 200 --scene menu --setting menuPopup=music
shot menu-tutorial.png 200 --scene menu --setting menuPopup=info
