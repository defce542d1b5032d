#!/usr/bin/env bash
# `make web`: builds the Kestrin window for the browser into dist/web/:
#   index.html     the page (web/index.html): the canvas fills the browser window
#   kestrin.js     Emscripten's loader and the page's platform code (app/platform/web_platform.cpp)
#   kestrin.wasm   the window: the same core, panels and spine as the desktop's
#   kestrin.data   the examples (File > Examples) and docs scripts, preloaded as /examples
#   examples.html  the examples gallery: each example a link (?example=NAME)
#   manifest.webmanifest, icon-*.png, sw.js
#                  what makes the page an installable app that works offline once opened: the
#                  service worker keeps this build's files under the build's own name, so a new
#                  build replaces the old one on the next visit
#   LICENSE-*.txt  SDL's and Dear ImGui's licences
# Any static host can serve the folder; it loads nothing from elsewhere. The compiler is Debian
# 13's Emscripten in a root of its own that `scripts/install-deps.sh web` prepared (cached, with
# SDL 3.2.10 built there); the build folder is kept in that root, so a second run only compiles
# what changed, and every compile goes through the root's ccache (/root/.cache/ccache inside it),
# so sources seen before (another branch, a build folder made again) are not compiled twice.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
CACHE=${KESTRIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin-deps}
WEB_ROOT=$CACHE/web/root
OUT=${DIST:-dist}/web
JOBS=${JOBS:-$(nproc)}
VERSION=$(sed -n 's/^project(Kestrin VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "web: no version in CMakeLists.txt" >&2; exit 1; }
[ -f "$WEB_ROOT.complete" ] && [ -f "$WEB_ROOT/deps/sdl3/.complete" ] ||
  { echo "web: no Emscripten root in $WEB_ROOT; run scripts/install-deps.sh web (make web does)" >&2; exit 1; }

say() { echo "[web] $*"; }
in_root() {
  chroot "$WEB_ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

# The sources as git sees them (new files too), with their times, so that ninja in the root
# compiles only what changed.
say "copying the sources into the Emscripten root"
rm -rf "$WEB_ROOT/src/kestrin"
mkdir -p "$WEB_ROOT/src/kestrin"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$WEB_ROOT/src/kestrin"

# The examples and docs scripts, with paths that work from the examples folder itself (as in the
# packages of make dist). Only files whose bytes changed get a new time, so the page is linked
# again only then.
# File > Examples finds docs/examples there too.
examples=$WEB_ROOT/src/examples
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
cp docs/*.asm docs/examples/*.asm tests/programs/*.asm tests/programs/*.csv "$fresh/"
# Each assignment of docs/assignments/ as NAME.toml for ?assignment=NAME, without its solutions.
for assignment in docs/assignments/*/assignment.toml; do
  cp "$assignment" "$fresh/$(basename "$(dirname "$assignment")").toml"
done
for script in docs/*.script; do
  sed -e 's|build/kestrin|kestrin|g' -e 's|tests/programs/||g' -e 's|docs/||g' "$script" >"$fresh/$(basename "$script")"
done
mkdir -p "$examples"
for file in "$fresh"/*; do
  cmp -s "$file" "$examples/$(basename "$file")" || cp "$file" "$examples/"
done
for file in "$examples"/*; do
  [ -e "$fresh/$(basename "$file")" ] || rm -f "$file"
done

build=/build/kestrin
log=$CACHE/web/build.log
if [ ! -f "$WEB_ROOT$build/CMakeCache.txt" ]; then
  say "configuring the browser build"
  in_root emcmake cmake -S /src/kestrin -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_DEPS=/deps \
    -DSDL3_DIR=/deps/sdl3/lib/cmake/SDL3 -DKESTRIN_WEB_EXAMPLES=/src/examples >"$log" 2>&1 ||
    { tail -30 "$log" >&2; rm -rf "${WEB_ROOT:?}$build"; exit 1; }
fi
say "compiling the window with Emscripten"
in_root cmake --build $build -j "$JOBS" --target kestrin >"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }

rm -rf "$OUT"
mkdir -p "$OUT"
cp "$WEB_ROOT$build/kestrin.js" "$WEB_ROOT$build/kestrin.wasm" "$WEB_ROOT$build/kestrin.data" "$OUT/"
python3 scripts/web_assets.py "$OUT"
cp web/manifest.webmanifest "$OUT/"
# The build's name is the hash of its files: the page asks for its files under it (so no cache on
# the way serves an old kestrin.wasm to a new page), and the service worker keeps them under it.
BUILD_ID=$(cat "$OUT"/kestrin.js "$OUT"/kestrin.wasm "$OUT"/kestrin.data "$OUT"/icon-*.png "$OUT"/examples.html web/index.html web/sw.js web/manifest.webmanifest |
  md5sum | cut -c1-12)
sed -e "s/@VERSION@/$VERSION/g" -e "s/@BUILD@/$BUILD_ID/g" web/index.html >"$OUT/index.html"
sed -e "s/@VERSION@/$VERSION/g" -e "s/@BUILD@/$BUILD_ID/g" web/sw.js >"$OUT/sw.js"
cp "$WEB_ROOT/deps/sdl3/LICENSE-SDL.txt" "$OUT/LICENSE-SDL.txt"
cp "$WEB_ROOT/deps/imgui/LICENSE.txt" "$OUT/LICENSE-imgui.txt"
cp "$WEB_ROOT/deps/fonts/LICENSE-dejavu.txt" "$OUT/LICENSE-dejavu.txt"
bytes=$(cat "$OUT"/* | wc -c)
sizes=$(cd "$OUT" && for file in kestrin.wasm kestrin.js kestrin.data index.html sw.js; do printf '%s %s, ' "$file" "$(wc -c <"$file")"; done)
say "$OUT: $bytes bytes in all (${sizes%, })"
