#!/usr/bin/env bash
# Installs everything Kestrin needs that a fresh Debian 12 machine lacks, and nothing twice.
#
#  - Debian packages (compilers, GoogleTest, Google Benchmark, SDL's X11 build dependencies,
#    zenity for the open-file dialog, Xvfb for screenshots) through apt, only when missing.
#  - SDL 3.2.10 exactly, built from Debian's libsdl3 source package into a cache prefix that
#    later runs reuse. A system SDL of that very version found through pkg-config is used instead.
#  - Dear ImGui 1.92.2b exactly, its sources from Debian's imgui source package, unpacked into the
#    cache; the project's CMake build compiles them (and checks both versions again).
#  - With the argument `dist` (make dist, make dist-test): MinGW-w64, Wine, debootstrap, zip and
#    lintian 2.116.3 (Debian 12's), and SDL 3.2.10 as static libraries, cross-built for Windows and
#    for Linux, into the cache.
#  - With the argument `web` (make web, make web-test): a Debian 13 root with its Emscripten,
#    SDL 3.2.10 built there for the browser and Dear ImGui's sources beside it (all in the cache),
#    and Debian's Chromium, Node.js and npm for the browser test.
#  - Every SDL build compiles through ccache (Debian's), as Kestrin's own builds do: the machine's
#    CCACHE_DIR, and for the browser the root's own (/root/.cache/ccache inside it). A cache folder
#    that is wiped and filled again compiles nothing twice.
#
# Source packages come from Debian's own archive through a private apt configuration kept in the
# cache folder, so the machine's apt sources stay untouched. A cache holding another version is
# replaced. Every step that fails says what failed and shows the tool's own output.
set -euo pipefail

CACHE=${KESTRIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin-deps}
SDL_VERSION=3.2.10
IMGUI_VERSION=1.92.2b
mkdir -p "$CACHE"

say() { echo "[deps] $*"; }
fail() {
  echo "[deps] error: $*" >&2
  exit 1
}

# Runs a command with its output kept in a log; when it fails, says what failed and shows the end
# of the log, where the tool's own reason is.
logged() { # description log command...
  local what=$1 log=$2
  shift 2
  if ! "$@" >"$log" 2>&1; then
    echo "[deps] $what failed ($*); the end of $log:" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
}

# Paths below the cache folder are hashed relative to it, so a cache kept elsewhere (KESTRIN_DEPS)
# still finds the compiles of the same sources.
# SDL's precompiled header is off: ccache cannot keep a compile that uses one.
export CCACHE_BASEDIR=$CACHE CCACHE_NOHASHDIR=1
CCACHE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

APT_PACKAGES=(
  build-essential cmake pkg-config ninja-build git ccache fonts-dejavu-core libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-dev
  dpkg-dev debian-archive-keyring
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev libxfixes-dev
  libxkbcommon-dev libdbus-1-dev libgl-dev libegl-dev libxtst-dev
  zenity xvfb xauth
)

install_apt_packages() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "installing Debian packages: ${missing[*]}"
    # A failed index update is worth a word but not the end: the lists already on the machine may
    # still hold every package. The install below decides.
    logged "updating the apt package lists" "$CACHE/apt-update.log" as_root apt-get update ||
      say "going on with the package lists already on the machine"
    logged "installing ${missing[*]}" "$CACHE/apt-install.log" \
      as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
      exit 1
  fi
}

# The archive address that the machine's own sources name.
archive_uri() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) {print $i; exit}}' /etc/apt/sources.list)
  fi
  echo "$uri"
}

# apt-get with a private source list and state, for fetching newer suites' source packages.
private_apt() {
  local dir=$CACHE/apt
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  if [ ! -f "$dir/sources.list" ]; then
    local uri
    uri=$(archive_uri)
    [ -n "$uri" ] || fail "no Debian archive address found in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list"
    {
      for suite in trixie forky sid; do
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main"
      done
    } >"$dir/sources.list"
  fi
  local tool=apt-get
  if [ "$1" = showsrc ]; then tool=apt-cache; fi
  $tool -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o APT::Sandbox::User=root "$@"
}

private_apt_updated=0
private_apt_update() {
  if [ $private_apt_updated = 0 ]; then
    say "reading Debian's source package index"
    logged "reading Debian's source package index" "$CACHE/apt-source-update.log" private_apt update || exit 1
    private_apt_updated=1
  fi
}

# The upstream version inside a Debian version: 1:3.2.10+ds-1 is 3.2.10.
upstream_version() {
  local version=${1#*:}
  version=${version%-*}
  echo "${version%%+*}"
}

# Debian versions of a source package that package the given upstream version, newest first.
source_versions() { # package upstream-version
  local listing
  listing=$(private_apt showsrc "$1" 2>"$CACHE/apt-showsrc.log") || {
    cat "$CACHE/apt-showsrc.log" >&2
    fail "the source package index does not answer for $1"
  }
  local version
  for version in $(awk '/^Version:/ {print $2}' <<<"$listing" | sort -V -r | uniq); do
    [ "$(upstream_version "$version")" = "$2" ] && echo "$version"
  done
  return 0
}

fetch_source() { # package version dest; fails when the archive does not serve that version
  local pkg=$1 version=$2 dest=$3 work
  work=$(mktemp -d)
  if ! (cd "$work" && logged "downloading $pkg $version" "$CACHE/$pkg-download.log" \
    private_apt source --download-only "$pkg=$version"); then
    rm -rf "$work"
    return 1
  fi
  if ! (cd "$work" && logged "unpacking $pkg $version" "$CACHE/$pkg-unpack.log" \
    dpkg-source --no-check -x ./*.dsc src); then
    rm -rf "$work"
    exit 1
  fi
  rm -rf "$dest"
  mv "$work/src" "$dest"
  rm -rf "$work"
}

# Fetches the given upstream version into dest, trying Debian's revisions of it newest first (an
# index can name a revision whose files a mirror no longer holds); prints the Debian version.
fetch_pinned_source() { # package upstream-version dest
  local candidate found=0
  for candidate in $(source_versions "$1" "$2"); do
    found=1
    if fetch_source "$1" "$candidate" "$3"; then
      echo "$candidate"
      return 0
    fi
    say "version $candidate of $1 is listed but could not be downloaded; trying an older revision" >&2
  done
  if [ $found = 0 ]; then
    fail "Debian's archive lists no $1 source package of version $2 (listed: $(private_apt showsrc "$1" 2>/dev/null | awk '/^Version:/ {printf "%s ", $2}'))"
  fi
  fail "no revision of $1 $2 could be downloaded from Debian's archive"
}

# Whether a cache folder holds the pinned version, as its .complete file records.
cached_version_is() { # folder upstream-version
  [ -f "$1/.complete" ] && [ "$(upstream_version "$(cat "$1/.complete")")" = "$2" ]
}

ensure_sdl3() {
  if pkg-config --exists "sdl3 = $SDL_VERSION" 2>/dev/null; then
    say "using the system's SDL $SDL_VERSION"
    return
  fi
  local prefix=$CACHE/sdl3
  if cached_version_is "$prefix" $SDL_VERSION; then
    return
  fi
  if [ -e "$prefix" ]; then
    say "replacing the cached SDL ($(cat "$prefix/.complete" 2>/dev/null || echo unfinished)) with SDL $SDL_VERSION"
    rm -rf "$prefix"
  fi
  build_sdl3 sdl3 "from Debian's libsdl3 source package" -DSDL_WAYLAND=OFF -DSDL_STATIC=OFF -DSDL_SHARED=ON
}

# SDL 3.2.10 from Debian's libsdl3 source package, built and installed into the cache folder of
# that name with the options every build of it shares and then the caller's; the source and build
# folders go once it is installed.
build_sdl3() { # cache-folder-name description cmake-options...
  local name=$1 what=$2
  shift 2
  local prefix=$CACHE/$name
  private_apt_update
  local version
  version=$(fetch_pinned_source libsdl3 $SDL_VERSION "$CACHE/$name-src")
  say "building SDL $version $what (a few minutes, once)"
  logged "configuring SDL $what" "$CACHE/$name-configure.log" \
    cmake -S "$CACHE/$name-src" -B "$CACHE/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF \
    -DSDL_GPU=OFF -DSDL_VULKAN=OFF "${CCACHE_LAUNCHER[@]}" "$@" || exit 1
  logged "building SDL $what" "$CACHE/$name-build.log" cmake --build "$CACHE/$name-build" || exit 1
  logged "installing SDL $what into $prefix" "$CACHE/$name-install.log" \
    cmake --install "$CACHE/$name-build" || exit 1
  # The licence text travels with the packages.
  cp "$CACHE/$name-src/LICENSE.txt" "$prefix/LICENSE-SDL.txt"
  echo "$version" >"$prefix/.complete"
  rm -rf "$CACHE/$name-build" "$CACHE/$name-src"
}

ensure_imgui() {
  local dest=$CACHE/imgui
  if cached_version_is "$dest" $IMGUI_VERSION; then
    return
  fi
  if [ -e "$dest" ]; then
    say "replacing the cached Dear ImGui ($(cat "$dest/.complete" 2>/dev/null || echo unfinished)) with $IMGUI_VERSION"
  fi
  private_apt_update
  local version
  version=$(fetch_pinned_source imgui $IMGUI_VERSION "$dest")
  say "unpacked Dear ImGui $version from Debian's imgui source package"
  echo "$version" >"$dest/.complete"
}

# Files of an installed Debian package copied into the cache folder dest, once per upstream
# version, with the package's copyright file as their licence: what the build reads from there is
# the same for the native, the Windows and the browser builds.
copy_from_package() { # package upstream-version dest licence-name copy-command...
  local package=$1 version=$2 dest=$3 licence=$4 installed
  shift 4
  if cached_version_is "$dest" "$version"; then
    return
  fi
  installed=$(dpkg-query -W -f='${Version}' "$package")
  [ "$(upstream_version "$installed")" = "$version" ] ||
    fail "$package $installed is installed; Kestrin is built with $version"
  rm -rf "$dest"
  mkdir -p "$dest"
  "$@" "$dest"
  cp "/usr/share/doc/$package/copyright" "$dest/$licence"
  echo "$installed" >"$dest/.complete"
}

# DejaVu Sans Mono, the window's font for the characters the built-in one lacks.
ensure_font() {
  copy_from_package fonts-dejavu-core 2.37 "$CACHE/fonts" LICENSE-dejavu.txt \
    cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
}

# toml++'s headers, header-only as Kestrin uses them, for the assignment files.
copy_toml_headers() { # dest
  mkdir -p "$1/include"
  cp -a /usr/include/toml++ "$1/include/"
}
ensure_toml() {
  copy_from_package libtomlplusplus-dev 3.3.0 "$CACHE/tomlplusplus" LICENSE-tomlplusplus.txt copy_toml_headers
}

# What `make dist` and `make dist-test` need beyond the build: the MinGW-w64 cross compiler, Wine
# to run the Windows build, debootstrap for clean Debian roots, zip, the tools that take and
# check screenshots, and lintian for the .deb.
DIST_APT_PACKAGES=(
  g++-mingw-w64-x86-64-posix wine wine64 debootstrap zip unzip fakeroot imagemagick xdotool lintian
)

# lintian judges the .deb (make dist-test); what it reports changes from one version to the next,
# so the check is held to the version it was passed with.
LINTIAN_VERSION=2.116.3
ensure_lintian() {
  local installed
  installed=$(dpkg-query -W -f='${Version}' lintian)
  [ "$(upstream_version "$installed")" = "$LINTIAN_VERSION" ] ||
    fail "lintian $installed is installed; the .deb is checked with lintian $LINTIAN_VERSION"
}

# SDL 3.2.10 as a static library, built from the same Debian source package as the Linux SDL
# above, for the programs `make dist` packages (their .exe and .deb then carry no SDL library).
build_static_sdl3() { # cache-folder-name description cmake-options...
  local name=$1 what=$2
  shift 2
  local prefix=$CACHE/$name
  if cached_version_is "$prefix" $SDL_VERSION; then
    return
  fi
  rm -rf "$prefix"
  build_sdl3 "$name" "$what" -DSDL_STATIC=ON -DSDL_SHARED=OFF "$@"
}

# For Windows, cross-built with MinGW-w64. Debian's source package is a "+ds" one without the
# prebuilt Direct3D shaders, so the Direct3D renderers are off; the window draws through OpenGL or
# SDL's software renderer.
ensure_sdl3_windows() {
  build_static_sdl3 sdl3-windows "for Windows with MinGW-w64" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF \
    -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF -DSDL_RENDER_GPU=OFF
}

# For the Debian package. The X11 libraries are linked, not opened at run time, so that
# dpkg-shlibdeps sees them and the package's Depends names them; OpenGL stays optional (SDL's
# software renderer draws without it).
ensure_sdl3_static() {
  build_static_sdl3 sdl3-static "as a static library for the Debian package" -DSDL_WAYLAND=OFF \
    -DSDL_X11_SHARED=OFF
}

# --- The browser (make web) ---
# Debian 12's Emscripten (3.1.6) is too old for SDL 3.2; Debian 13's (3.1.69) builds it. It is
# installed into a Debian 13 root of its own, kept in the cache; the root's /deps holds SDL built
# for the browser and Dear ImGui's sources, as KESTRIN_DEPS does on the machine itself.
WEB_APT_PACKAGES=(debootstrap chromium python3)
WEB_ROOT=$CACHE/web/root

in_web_root() {
  chroot "$WEB_ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

# What the root holds beyond debootstrap's minimal system: the compiler, its build tools, and
# ccache for SDL's and Kestrin's compiles there.
WEB_ROOT_PACKAGES=(emscripten cmake ninja-build ccache)

# Installs the root's packages that are missing (all of them in a new root; a root made before a
# package joined the list gets just that one).
install_web_root_packages() {
  local missing=() p log=$CACHE/web/root.log
  for p in "${WEB_ROOT_PACKAGES[@]}"; do
    in_web_root dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  say "installing Debian 13's ${missing[*]} into the Emscripten root"
  cp /etc/resolv.conf "$WEB_ROOT/etc/resolv.conf"
  logged "updating the root's package lists" "$log" in_web_root apt-get update || exit 1
  logged "installing ${missing[*]} in the Debian 13 root" "$log" in_web_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}" || exit 1
  in_web_root apt-get clean
}

ensure_web_root() {
  if [ -f "$WEB_ROOT.complete" ]; then
    install_web_root_packages
    return
  fi
  rm -rf "$WEB_ROOT"
  mkdir -p "$CACHE/web"
  local log=$CACHE/web/root.log
  # make dist-test's clean Debian 13 root, when it exists, saves running debootstrap again; it is
  # copied, never changed.
  if [ -f "$CACHE/debian-roots/trixie.complete" ]; then
    say "copying the clean Debian 13 root for Emscripten (once)"
    cp -a "$CACHE/debian-roots/trixie" "$WEB_ROOT"
  else
    say "making a Debian 13 root with debootstrap for Emscripten (once, several minutes)"
    local uri
    uri=$(archive_uri)
    [ -n "$uri" ] || fail "no Debian archive address found for debootstrap"
    logged "making a Debian 13 root" "$log" debootstrap --variant=minbase trixie "$WEB_ROOT" "$uri" || exit 1
  fi
  install_web_root_packages
  touch "$WEB_ROOT.complete"
}

# SDL 3.2.10 from the same Debian source package as the desktop's, as a static library for the
# browser (emcmake): the window draws through WebGL.
ensure_sdl3_web() {
  local prefix=$WEB_ROOT/deps/sdl3
  if cached_version_is "$prefix" $SDL_VERSION; then
    return
  fi
  rm -rf "$prefix" "$WEB_ROOT/deps/sdl3-build"
  mkdir -p "$WEB_ROOT/deps"
  private_apt_update
  local version
  version=$(fetch_pinned_source libsdl3 $SDL_VERSION "$WEB_ROOT/deps/sdl3-src")
  say "building SDL $version for the browser with Emscripten (a few minutes, once)"
  logged "configuring SDL for the browser" "$CACHE/web/sdl3-configure.log" \
    in_web_root emcmake cmake -S /deps/sdl3-src -B /deps/sdl3-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/deps/sdl3 -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
    -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_GPU=OFF -DSDL_VULKAN=OFF "${CCACHE_LAUNCHER[@]}" || exit 1
  logged "building SDL for the browser" "$CACHE/web/sdl3-build.log" in_web_root cmake --build /deps/sdl3-build || exit 1
  logged "installing SDL for the browser" "$CACHE/web/sdl3-install.log" in_web_root cmake --install /deps/sdl3-build ||
    exit 1
  cp "$WEB_ROOT/deps/sdl3-src/LICENSE.txt" "$prefix/LICENSE-SDL.txt"
  echo "$version" >"$prefix/.complete"
  rm -rf "$WEB_ROOT/deps/sdl3-build" "$WEB_ROOT/deps/sdl3-src"
}

# The very Dear ImGui sources the desktop build compiles.
# A folder of the cache copied into the browser's root, unless it holds that version already.
ensure_copy_in_web_root() { # folder
  cmp -s "$CACHE/$1/.complete" "$WEB_ROOT/deps/$1/.complete" && return
  rm -rf "$WEB_ROOT/deps/$1"
  mkdir -p "$WEB_ROOT/deps"
  cp -a "$CACHE/$1" "$WEB_ROOT/deps/$1"
}

ensure_imgui_web() {
  if cached_version_is "$WEB_ROOT/deps/imgui" $IMGUI_VERSION &&
    cmp -s "$CACHE/imgui/.complete" "$WEB_ROOT/deps/imgui/.complete"; then
    return
  fi
  rm -rf "$WEB_ROOT/deps/imgui"
  mkdir -p "$WEB_ROOT/deps"
  cp -a "$CACHE/imgui" "$WEB_ROOT/deps/imgui"
}

ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = dist ]; then
  APT_PACKAGES+=("${DIST_APT_PACKAGES[@]}")
fi
if [ "${1:-}" = web ]; then
  APT_PACKAGES+=("${WEB_APT_PACKAGES[@]}")
  # Debian's Node.js and npm, unless a Node.js with its npm is installed already (another
  # distribution's nodejs package carries npm itself and conflicts with Debian's).
  command -v node >/dev/null && command -v npm >/dev/null || APT_PACKAGES+=(nodejs npm)
fi
install_apt_packages
ensure_sdl3
ensure_imgui
ensure_font
ensure_toml
if [ "${1:-}" = dist ]; then
  ensure_sdl3_windows
  ensure_sdl3_static
  ensure_lintian
fi
if [ "${1:-}" = web ]; then
  ensure_web_root
  ensure_sdl3_web
  ensure_imgui_web
  ensure_copy_in_web_root fonts
  ensure_copy_in_web_root tomlplusplus
fi
