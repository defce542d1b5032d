#!/usr/bin/env bash
# `make dist`: builds the two files a student installs Kestrin from, into dist/:
#   kestrin-VERSION-windows-x86_64.zip   kestrin.exe, kestrin-run.exe (SDL and the C++ runtime
#                                        linked in), README.txt, licences, examples/
#   kestrin_VERSION_amd64.deb            /usr/bin/kestrin and kestrin-run (SDL linked in), the
#                                        desktop entry and icon, man pages, examples; Depends
#                                        computed by dpkg-shlibdeps
# The Windows programs are cross-compiled with MinGW-w64; scripts/install-deps.sh dist provides the
# compilers and the static SDL builds (cached).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
CACHE=${KESTRIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin-deps}
DIST=${DIST:-dist}
JOBS=${JOBS:-$(nproc)}
VERSION=$(sed -n 's/^project(Kestrin VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "dist: no version in CMakeLists.txt" >&2; exit 1; }

say() { echo "[dist] $*"; }

build() { # folder cmake-options...
  local folder=$1
  shift
  if [ ! -f "$folder/CMakeCache.txt" ]; then
    mkdir -p "$folder"
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_DIST=ON "$@" >"$folder/configure.log" 2>&1 ||
      { cat "$folder/configure.log" >&2; exit 1; }
  fi
  cmake --build "$folder" -j "$JOBS" --target kestrin kestrin-run
}

# The example programs and scripts, with paths that work from the examples folder itself.
copy_examples() { # destination
  mkdir -p "$1"
  cp docs/*.asm tests/programs/*.asm tests/programs/*.csv "$1/"
  # File > Examples finds these beside the others, by their names.
  cp docs/examples/*.asm "$1/"
  local script
  for script in docs/*.script; do
    sed -e 's|build/kestrin|kestrin|g' -e 's|tests/programs/||g' -e 's|docs/||g' "$script" >"$1/$(basename "$script")"
  done
}

mkdir -p "$DIST"
rm -f "$DIST"/kestrin-*-windows-x86_64.zip "$DIST"/kestrin_*_amd64.deb

# --- Windows ---
say "building for Windows (MinGW-w64)"
build build-windows -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
zipname=kestrin-$VERSION-windows-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$zipname
mkdir -p "$folder"
for program in kestrin kestrin-run; do
  x86_64-w64-mingw32-strip -o "$folder/$program.exe" "build-windows/$program.exe"
done
# Windows' Notepad shows "\n"-only text well since 2018; CR LF keeps older viewers happy too.
sed -e "s/@VERSION@/$VERSION/" -e 's/$/\r/' packaging/README-windows.txt >"$folder/README.txt"
sed 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
cp "$CACHE/sdl3-windows/LICENSE-SDL.txt" "$folder/LICENSE-SDL.txt"
cp "$CACHE/imgui/LICENSE.txt" "$folder/LICENSE-imgui.txt"
cp "$CACHE/fonts/LICENSE-dejavu.txt" "$folder/LICENSE-dejavu.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$folder/LICENSE-mingw-w64.txt"
copy_examples "$folder/examples"
(cd "$stage" && TZ=UTC find "$zipname" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct)}" {} + &&
  zip -q -X -r -9 "$ROOT/$DIST/$zipname.zip" "$zipname")
say "$DIST/$zipname.zip ($(du -k "$DIST/$zipname.zip" | cut -f1) KB)"

# --- Debian package ---
say "building for Debian (SDL linked statically)"
build build-deb
root=$stage/deb
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/applications" \
  "$root/usr/share/icons/hicolor/256x256/apps" "$root/usr/share/man/man1" "$root/usr/share/doc/kestrin" \
  "$root/usr/share/mime/packages"
for program in kestrin kestrin-run; do
  strip --strip-unneeded -o "$root/usr/bin/$program" "build-deb/$program"
done
cp packaging/kestrin.desktop "$root/usr/share/applications/kestrin.desktop"
cp packaging/kestrin-mime.xml "$root/usr/share/mime/packages/kestrin.xml"
cp packaging/kestrin.png "$root/usr/share/icons/hicolor/256x256/apps/kestrin.png"
date=$(date -u -d "@$(git log -1 --format=%ct)" +%Y-%m-%d)
for page in kestrin kestrin-run; do
  sed -e "s/@VERSION@/$VERSION/" -e "s/@DATE@/$date/" "packaging/$page.1" | gzip -9n >"$root/usr/share/man/man1/$page.1.gz"
done
copy_examples "$root/usr/share/doc/kestrin/examples"
{
  echo "Kestrin $VERSION, an Intel 8085 simulator, under the MIT licence:"
  echo
  sed 's/^/  /' LICENSE
  echo
  echo "It includes SDL 3 (zlib licence) and Dear ImGui (MIT licence), linked statically, and the"
  echo "DejaVu Sans Mono font (Bitstream Vera licence), built into the window:"
  echo
  echo "SDL 3:"
  sed 's/^/  /' "$CACHE/sdl3-static/LICENSE-SDL.txt"
  echo
  echo "Dear ImGui:"
  sed 's/^/  /' "$CACHE/imgui/LICENSE.txt"
  echo
  echo "DejaVu fonts (DejaVu Sans Mono, built into the window):"
  sed 's/^/  /' "$CACHE/fonts/LICENSE-dejavu.txt"
} >"$root/usr/share/doc/kestrin/copyright"
find "$root/usr" -type d -exec chmod 755 {} +
find "$root/usr" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/"*

# dpkg-shlibdeps reads the libraries the programs need and names the packages that hold them.
shlib=$stage/shlibdeps
mkdir -p "$shlib/debian"
printf 'Source: kestrin\n\nPackage: kestrin\nArchitecture: amd64\n' >"$shlib/debian/control"
depends=$(cd "$shlib" && dpkg-shlibdeps -O "$root/usr/bin/kestrin" "$root/usr/bin/kestrin-run" 2>"$stage/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p') || { cat "$stage/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "dist: dpkg-shlibdeps named no dependency" >&2; cat "$stage/shlibdeps.log" >&2; exit 1; }
size=$(du -k -s "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: kestrin
Version: $VERSION
Architecture: amd64
Maintainer: Kestrin developers <kestrin@localhost>
Installed-Size: $size
Depends: $depends
Suggests: zenity
Section: education
Priority: optional
Description: Intel 8085 simulator for learning 8085 assembly
 Kestrin assembles 8085 programs typed into its code editor or loaded from
 files into a simulated 64 KB memory and runs them one instruction at a time,
 at a chosen speed or at full speed, showing the registers, the flags with
 their reasons, the stack and the memory, and narrating every step.
 Breakpoints, Run to here and Step Back help find mistakes.
 .
 kestrin-run does the same without a window, for scripts and graders.
CONTROL
dpkg-deb --root-owner-group -Zxz --build "$root" "$DIST/kestrin_${VERSION}_amd64.deb" >/dev/null
say "$DIST/kestrin_${VERSION}_amd64.deb ($(du -k "$DIST/kestrin_${VERSION}_amd64.deb" | cut -f1) KB), Depends: $depends"
