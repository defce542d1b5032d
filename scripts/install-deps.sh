#!/usr/bin/env bash
# Installs everything Kestrin needs that a fresh Debian 12 machine lacks, and nothing twice.
#
#  - Debian packages (compilers, GoogleTest, Google Benchmark, SDL's X11 build dependencies,
#    zenity for the open-file dialog, Xvfb for screenshots) through apt, only when missing.
#  - SDL 3 (>= 3.2), built from Debian's libsdl3 source package into a cache prefix that later
#    runs reuse. A system SDL 3 >= 3.2 found through pkg-config is used instead.
#  - Dear ImGui (>= 1.91.1) sources from Debian's imgui source package, unpacked into the cache;
#    the project's CMake build compiles them.
#
# Source packages come from Debian's own archive through a private apt configuration kept in the
# cache folder, so the machine's apt sources stay untouched.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${KESTRIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin-deps}
SDL_VERSION_WANTED=3.2
mkdir -p "$CACHE"

say() { echo "[deps] $*"; }

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

APT_PACKAGES=(
  build-essential cmake pkg-config ninja-build git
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
    as_root apt-get update -qq || true
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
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
    [ -n "$uri" ] || { echo "no Debian archive address found in the machine's apt sources" >&2; exit 1; }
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
    private_apt update -qq
    private_apt_updated=1
  fi
}

# Versions of a source package that the private index offers, newest first.
source_versions() {
  private_apt showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V -r | uniq
}

fetch_source() { # package version dest; fails when the archive does not serve that version
  local pkg=$1 version=$2 dest=$3 work
  work=$(mktemp -d)
  if ! (cd "$work" && private_apt source -qq --download-only "$pkg=$version" >/dev/null 2>&1); then
    rm -rf "$work"
    return 1
  fi
  (cd "$work" && dpkg-source --no-check -x ./*.dsc src >/dev/null)
  rm -rf "$dest"
  mv "$work/src" "$dest"
  rm -rf "$work"
}

# Fetches the newest version >= minimum that the archive really serves (an index can name a
# version whose files a mirror no longer holds); prints the version fetched.
fetch_newest_source() { # package minimum dest
  local candidate
  for candidate in $(source_versions "$1"); do
    version_at_least "$candidate" "$2" || continue
    if fetch_source "$1" "$candidate" "$3"; then
      echo "$candidate"
      return 0
    fi
    say "version $candidate of $1 is listed but not served; trying an older one" >&2
  done
  echo "Debian's archive serves no $1 source package >= $2" >&2
  return 1
}

version_at_least() { # have want
  [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n 1)" = "$2" ]
}

ensure_sdl3() {
  if pkg-config --exists sdl3 2>/dev/null && version_at_least "$(pkg-config --modversion sdl3)" $SDL_VERSION_WANTED; then
    say "using the system's SDL $(pkg-config --modversion sdl3)"
    return
  fi
  local prefix=$CACHE/sdl3
  if [ -f "$prefix/.complete" ]; then
    return
  fi
  private_apt_update
  local version
  version=$(fetch_newest_source libsdl3 $SDL_VERSION_WANTED "$CACHE/sdl3-src")
  say "building SDL $version from Debian's libsdl3 source package (a few minutes, once)"
  cmake -S "$CACHE/sdl3-src" -B "$CACHE/sdl3-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_AUDIO=OFF \
    -DSDL_CAMERA=OFF -DSDL_GPU=OFF -DSDL_WAYLAND=OFF -DSDL_VULKAN=OFF -DSDL_STATIC=OFF \
    -DSDL_SHARED=ON >"$CACHE/sdl3-configure.log"
  cmake --build "$CACHE/sdl3-build" >"$CACHE/sdl3-build.log"
  cmake --install "$CACHE/sdl3-build" >/dev/null
  echo "$version" >"$prefix/.complete"
  rm -rf "$CACHE/sdl3-build" "$CACHE/sdl3-src"
}

ensure_imgui() {
  local dest=$CACHE/imgui
  if [ -f "$dest/.complete" ]; then
    return
  fi
  private_apt_update
  local version
  version=$(fetch_newest_source imgui 1.91.1 "$dest")
  say "unpacked Dear ImGui $version from Debian's imgui source package"
  echo "$version" >"$dest/.complete"
}

install_apt_packages
ensure_sdl3
ensure_imgui
