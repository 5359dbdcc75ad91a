#!/usr/bin/env bash
# Renders every scene headless into docs/screenshots/ for the README. Each `shot` line is one picture:
#   shot FILE FRAMES [game arguments...]
# The game starts in a fresh data folder against a local backend of its own; `--scene NAME` goes to NAME
# once start-up has decided between sign-in and menu, `--race LEVEL[:STYLE[:KIND]]` starts straight into a
# race, and each `--tap NAME` taps that control in turn once it is on screen (`--tap @SCENE` changes scene).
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
  # A fixed wall clock (noon, 1 June 2026) keeps the random draws and the time of day the same each run.
  if "$bin" --headless --size 960x640 --frames "$frames" --data-dir "$data" --backend "http://127.0.0.1:$port" \
      --os-time 1780315200 --log-level error --screenshot "$out/$file" "$@"; then
    echo "$out/$file"
  else
    echo "failed: $file ($*)" >&2
    return 1
  fi
}

# The accounts scenes: sign-in, New User, the store's sign-up, password reset and register.
shot login.png 120
shot login-new-user.png 150 --tap newUserButton
shot login-account-ready.png 300 --tap newUserButton --tap yesButton
shot game-store.png 700 --tap newUserButton --tap yesButton --tap keepButton --tap @gameStore --tap accountOkayButton
shot forgot-password.png 150 --scene forgotpassword
shot register.png 150 --scene register
shot minigame.png 120 --scene miniGame
shot minigame-over.png 300 --scene miniGame --quorball-over 7
shot settings.png 120 --scene gameSettings
shot trophies.png 120 --scene unlockables
shot trophies-room.png 200 --scene unlockables --tap gotItButton  # the room itself, its tutorial read
# The credits are shown about 50 frames in: mid-roll at 40 s, the finale as the closing line rests (122 s).
shot credits.png 2500 --scene endCredits
shot credits-finale.png 7760 --scene endCredits
shot race-level1.png 240 --race 1  # the preview pans over the level
shot race-level2.png 595 --race 2
shot race-level4.png 595 --race 4
shot race-level18-battle.png 595 --race 18::battle
shot race-level18-mirror.png 595 --race 18:mirror  # the title card has turned the view
shot race-level15.png 595 --race 15  # bridges, spinners, bubbles, the pit filling
shot race-level10-clock.png 595 --race 10
# Spawner 2's second ball just dropped, the car held beside it from GO (13.2 s) on.
shot race-level10-sand.png 1198 --race 10 --car-at 1560,-4560 --car-at 1560,-4560 --car-at 1560,-4560 --car-at 1560,-4560 --car-at 1560,-4560
# The car met cannon sensor 1 and waits before cannon 1, live and bright in its cycle.
shot race-level6-cannon.png 1148 --race 6 --car-at 6020,3664 --car-at 2110,3150 --car-at 2110,3150 --car-at 2110,3150
shot race-level2-mirror.png 595 --race 2:mirror
shot race-level3-invert.png 595 --race 3:invert
shot race-tutorial-dialog.png 240 --race 1::tutorial  # the welcome dialog
shot race-level9-fight.png 1300 --race 9::battle --boss-fight  # preview, GO at 13.2 s, the cut-scene, the fight
shot race-level9-won.png 1250 --race 9::battle --boss-win --car-at -3560,-2250  # the door right of the car is gone
shot race-level18-fight.png 1300 --race 18::battle --boss-fight  # the fight's first seconds
shot race-level18-second-form.png 1500 --race 18::battle --boss-second-form  # grown where the first form fell
shot garage.png 120 --scene garage  # a first visit: the garage under its tutorial popup
shot garage-open.png 200 --scene garage --tap gotItButton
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
shot level-select.png 200 --select-popup screen
shot level-select-complete.png 200 --select-popup complete
shot level-select-red-circuit.png 200 --select-popup circuit:1
shot level-select-noob-cup.png 200 --select-popup cup:1:1
shot level-select-blue-noob-cup.png 200 --select-popup cup:2:1
shot level-select-level9.png 200 --select-popup boss:1:9
shot level-select-grand-prix.png 200 --select-popup gp:1:1
shot level-select-practice.png 200 --select-popup practice
shot level-select-solo-race.png 200 --select-popup solo:2
shot level-select-developer.png 200 --select-popup developer
shot results-holo-first.png 700 --setting resultsFixture=holo:3
shot results-grand-prix-leg.png 700 --setting resultsFixture=gp:6
shot race-countdown.png 770 --race 1
shot race-hud.png 1100 --race 1
shot race-zero-gravity.png 1100 --race 4
shot race-pause-menu.png 1000 --race 3 --tap !shake
shot race-the-choice.png 1000 --race 3 --the-choice --tap !shake --tap pauseRestartButton
shot race-mirror-card.png 440 --race 2:mirror:holo-red  # "Mirror Race", mirrored, as the view turns
shot race-boss-card.png 480 --race 9::battle  # "Red Flame", "Boss Battle" over the fire
shot race-grand-prix-card.png 480 --race 6::boss-blue
