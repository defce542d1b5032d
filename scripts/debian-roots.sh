# Clean Debian roots for the tests that install or run something as a fresh machine would
# (make dist-test, make grader-test). Sourced; needs CACHE and say.

archive_uri() {
  awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null ||
    awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list
}

# A clean minbase root of the suite with its package lists, made once and kept in the cache.
ensure_root() { # suite
  local dir=$CACHE/debian-roots/$1
  if [ -f "$dir.complete" ]; then return; fi
  say "making a clean Debian $1 root with debootstrap (once)"
  rm -rf "$dir"
  mkdir -p "$CACHE/debian-roots"
  debootstrap --variant=minbase "$1" "$dir" "$(archive_uri)" >"$CACHE/debian-roots/$1.log" 2>&1 ||
    { tail -20 "$CACHE/debian-roots/$1.log" >&2; exit 1; }
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  chroot "$dir" apt-get update >>"$CACHE/debian-roots/$1.log" 2>&1 || { tail -20 "$CACHE/debian-roots/$1.log" >&2; exit 1; }
  chroot "$dir" apt-get clean
  touch "$dir.complete"
}

