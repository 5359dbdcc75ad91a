#!/usr/bin/env bash
# Remakes every generated asset (pictures, sounds, music, particle files, fonts) and assets/manifest.json
# from the recipes in tools/assets/recipes. Usage: tools/assets/generate.sh [--only <path part>]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUORVEX_ASSETS_BUILD:-$repo/build/assets-tool}"

# The generator builds on its own, so that assets can be made whatever state the rest of the tree is in.
cmake -S "$repo/tools/assets/standalone" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quorvex_assetgen >/dev/null
"$build/assets/quorvex_assetgen" --root "$repo" "$@"
