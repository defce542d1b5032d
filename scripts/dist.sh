#!/usr/bin/env bash
# `make dist`: builds the two files a student installs Kestrin from, into dist/:
#   kestrin-VERSION-windows-x86_64.zip   kestrin.exe, kestrin-run.exe, kestrin-grade.exe (SDL and
#                                        the C++ runtime linked in), README.txt, licences,
#                                        examples/ beside the programs
#   kestrin_VERSION_amd64.deb            /usr/bin/kestrin, kestrin-run and kestrin-grade (SDL
#                                        linked in), the desktop entry and icon, man pages, the
#                                        examples in /usr/share/kestrin/examples, the copyright file
#                                        in Debian's machine-readable format and the changelog;
#                                        Depends computed by dpkg-shlibdeps
# The Windows programs are cross-compiled with MinGW-w64; scripts/install-deps.sh dist provides the
# compilers and the static SDL builds (cached). It ends by printing the sizes of both files and the
# newest glibc symbol version the Linux programs need.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
CACHE=${KESTRIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin-deps}
DIST=${DIST:-dist}
JOBS=${JOBS:-$(nproc)}
VERSION=$(sed -n 's/^project(Kestrin VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "dist: no version in CMakeLists.txt" >&2; exit 1; }
MAINTAINER="Kestrin developers <kestrin@kestrin-sim.org>"
# A new version needs its entry in the package's changelog, newest first.
changelog_version=$(sed -n '1s/^kestrin (\([^)]*\)).*/\1/p' packaging/changelog)
[ "$changelog_version" = "$VERSION" ] ||
  { echo "dist: packaging/changelog begins with ${changelog_version:-no entry}, not $VERSION" >&2; exit 1; }

say() { echo "[dist] $*"; }

# Configured every time, so that a changed option reaches a folder configured before (the same
# options again cost nothing).
build() { # folder cmake-options...
  local folder=$1
  shift
  mkdir -p "$folder"
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_DIST=ON "$@" >"$folder/configure.log" 2>&1 ||
    { cat "$folder/configure.log" >&2; exit 1; }
  cmake --build "$folder" -j "$JOBS" --target kestrin kestrin-run kestrin-grade
}

# Paths as the source tree has them (build/kestrin-run, docs/examples/lab_counter.asm), made to
# work from the examples folder itself.
relative_paths() {
  sed -e 's|build/kestrin|kestrin|g' -e 's|docs/examples/||g' -e 's|tests/programs/||g' -e 's|docs/||g'
}

# The examples a package ships: the programs of File > Examples, the ones the scripts and the
# manual pages use, the README's scripts, and an assignment for kestrin-grade. Programs in the
# extended syntax stay out: Load File would refuse them until the syntax is switched (the lab
# programs of File > Examples, which switch it themselves, show that syntax). The scripts leave
# out the README's screenshots, so that they play from the installed folder, which users cannot
# write to.
copy_examples() { # destination
  mkdir -p "$1/add-bytes"
  local file
  for file in docs/examples/*.asm docs/countdown.asm tests/programs/*.asm tests/programs/*.csv; do
    [[ $(basename "$file") == ext_* ]] && continue
    relative_paths <"$file" >"$1/$(basename "$file")"
  done
  for file in first-program debugger lab-counter; do
    relative_paths <"docs/$file.script" |
      sed -e '/^shot /d' -e "s/\. Takes the README's \"[^\"]*\" screenshot:\$/, played on the real window:/" >"$1/$file.script"
  done
  cp docs/assignments/add-bytes/* "$1/add-bytes/"
}

# A licence text as a field of Debian's copyright format: each line indented by one space, an
# empty line written as " .".
dep5_text() {
  sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /'
}
# The licence text of a file like LICENSE: what follows its copyright line.
licence_text() { # file
  sed -n '/^Copyright/,$p' "$1" | sed '1,/^[[:space:]]*$/d' | dep5_text
}

# The package's copyright file in Debian's machine-readable format: Kestrin, and what its programs
# have built in.
write_copyright() {
  local sdl=$CACHE/sdl3-static/LICENSE-SDL.txt imgui=$CACHE/imgui/LICENSE.txt
  cat <<HEADER
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Kestrin
Upstream-Contact: $MAINTAINER
Comment: /usr/bin/kestrin has SDL 3 and Dear ImGui linked in statically and the DejaVu Sans Mono
 font built in. Their sources come from Debian's libsdl3, imgui and fonts-dejavu-core packages;
 the folders named below are where scripts/install-deps.sh keeps them.

Files: *
Copyright: $(sed -n 's/^Copyright (c) //p' LICENSE)
License: Expat

Files: sdl3/*
Copyright: $(sed -n '1s/^Copyright (C) //p' "$sdl")
License: Zlib

Files: imgui/*
Copyright: $(sed -n 's/^Copyright (c) //p' "$imgui")
License: Expat

HEADER
  # fonts-dejavu-core's own copyright file is in this format: its paragraph for the fonts.
  awk '/^Files: \*$/ {on = 1; print "Files: fonts/DejaVuSansMono.ttf"; next} on && /^$/ {exit} on' \
    "$CACHE/fonts/LICENSE-dejavu.txt" | sed 's/[[:space:]]*$//'
  echo
  echo "License: Expat"
  licence_text LICENSE
  echo
  echo "License: Zlib"
  sed '1,/^[[:space:]]*$/d' "$sdl" | dep5_text
}

mkdir -p "$DIST"
rm -f "$DIST"/kestrin-*-windows-x86_64.zip "$DIST"/kestrin_*_amd64.deb

# --- Windows ---
say "building for Windows (MinGW-w64)"
build build-windows -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$ROOT=."
zipname=kestrin-$VERSION-windows-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$zipname
mkdir -p "$folder"
for program in kestrin kestrin-run kestrin-grade; do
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
# Built with Debian's hardening flags, as a package of the archive would be; the source folder's
# path is mapped to "." in what the compiler writes.
say "building for Debian (SDL linked statically)"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
build build-deb -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
root=$stage/deb
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/applications" \
  "$root/usr/share/icons/hicolor/256x256/apps" "$root/usr/share/man/man1" "$root/usr/share/doc/kestrin" \
  "$root/usr/share/mime/packages" "$root/usr/share/kestrin" "$root/usr/share/lintian/overrides"
for program in kestrin kestrin-run kestrin-grade; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note -o "$root/usr/bin/$program" "build-deb/$program"
done
cp packaging/kestrin.desktop "$root/usr/share/applications/kestrin.desktop"
cp packaging/kestrin-mime.xml "$root/usr/share/mime/packages/kestrin.xml"
cp packaging/kestrin.png "$root/usr/share/icons/hicolor/256x256/apps/kestrin.png"
cp packaging/lintian-overrides "$root/usr/share/lintian/overrides/kestrin"
date=$(date -u -d "@$(git log -1 --format=%ct)" +%Y-%m-%d)
for page in kestrin kestrin-run kestrin-grade; do
  sed -e "s/@VERSION@/$VERSION/" -e "s/@DATE@/$date/" "packaging/$page.1" | gzip -9n >"$root/usr/share/man/man1/$page.1.gz"
done
# Data of the package, not documentation: /usr/share/doc may be left out of an installation.
copy_examples "$root/usr/share/kestrin/examples"
write_copyright >"$root/usr/share/doc/kestrin/copyright"
gzip -9n <packaging/changelog >"$root/usr/share/doc/kestrin/changelog.gz"
find "$root/usr" -type d -exec chmod 755 {} +
find "$root/usr" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/"*
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"

# dpkg-shlibdeps reads the libraries the programs need and names the packages that hold them.
shlib=$stage/shlibdeps
mkdir -p "$shlib/debian"
printf 'Source: kestrin\n\nPackage: kestrin\nArchitecture: amd64\n' >"$shlib/debian/control"
depends=$(cd "$shlib" && dpkg-shlibdeps -O "$root"/usr/bin/* 2>"$stage/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p') || { cat "$stage/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "dist: dpkg-shlibdeps named no dependency" >&2; cat "$stage/shlibdeps.log" >&2; exit 1; }
size=$(du -k -s "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: kestrin
Version: $VERSION
Architecture: amd64
Maintainer: $MAINTAINER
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
 kestrin-run does the same without a window, for scripts, and kestrin-grade
 grades a course's submissions against an assignment file.
CONTROL
dpkg-deb --root-owner-group -Zxz --build "$root" "$DIST/kestrin_${VERSION}_amd64.deb" >/dev/null
say "$DIST/kestrin_${VERSION}_amd64.deb ($(du -k "$DIST/kestrin_${VERSION}_amd64.deb" | cut -f1) KB), Depends: $depends"

# What the README states: each file's size, and the oldest glibc the Linux programs run on (the
# newest GLIBC_ symbol version they import).
glibc=$(objdump -T "$root"/usr/bin/* | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -1)
for file in "$DIST/$zipname.zip" "$DIST/kestrin_${VERSION}_amd64.deb"; do
  say "size: $(basename "$file") $(stat -c %s "$file") bytes"
done
say "glibc floor: $glibc"
