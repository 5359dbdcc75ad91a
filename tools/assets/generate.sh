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

# The small advert archive "ads.zip" the menu unpacks, packed from tools/assets/ads with fixed dates so that
# a rerun writes the same bytes.
python3 - "$repo" <<'PY'
import os, sys, zipfile
repo = sys.argv[1]
src = os.path.join(repo, "tools/assets/ads")
with zipfile.ZipFile(os.path.join(repo, "ads.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo(os.path.relpath(path, src), date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read())
PY
