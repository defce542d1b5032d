#!/usr/bin/env bash
# `make dist-test`: runs the packages of `make dist` as a user would, and fails at the first
# difference.
#  Windows, under Wine (a prefix cached in KESTRIN_DEPS):
#   - kestrin-run.exe on every program in tests/programs, with several option sets and error
#     cases: standard output, standard error, exit status, listing and memory file byte-identical
#     to the Linux program's; no "\r" anywhere
#   - Windows paths (backslashes, drive letters), paths with spaces and non-ASCII file names, in
#     kestrin-run.exe and in the window's Load File and save (kestrin.exe --script)
#   - kestrin.exe --script first-program.script with SDL's dummy video driver: the same output
#     as on Linux
#   - the real window under Wine and Xvfb: a screenshot of the first program halted, kept in dist/
#  Debian: the package installed with apt into clean Debian 13 and Debian 12 roots (debootstrap
#   minbase, cached), kestrin-run --state and kestrin --script run there, and apt remove leaving no
#   file behind.
# Set DIST_TEST_ONLY=windows or debian to run one half, window for the window and dialog alone.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
CACHE=${KESTRIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin-deps}
DIST=${DIST:-dist}
DISPLAY_NUMBER=${KESTRIN_DISPLAY:-13}
VERSION=$(sed -n 's/^project(Kestrin VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
ZIP=$DIST/kestrin-$VERSION-windows-x86_64.zip
DEB=$DIST/kestrin_${VERSION}_amd64.deb
LINUX=$ROOT/build-deb
ONLY=${DIST_TEST_ONLY:-all}
[ -f "$ZIP" ] && [ -f "$DEB" ] || { echo "dist-test: run make dist first" >&2; exit 1; }

say() { echo "[dist-test] $*"; }
failures=0
fail() {
  echo "[dist-test] FAIL: $*" >&2
  failures=$((failures + 1))
}

# A path with a space in it, as Windows users' folders often have.
WORK=$(mktemp -d "/tmp/kestrin dist-test.XXXXXX")
XVFB_PID=""
cleanup() {
  set +e
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; fi
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi
  for mount in "$WORK"/root-*/proc; do
    if mountpoint -q "$mount" 2>/dev/null; then umount "$mount"; fi
  done
  rm -rf "$WORK"
  return 0
}
trap cleanup EXIT

# The README's own lines: what a user is told the programs print.
readme_line() { # pattern
  grep -m1 -E "^ +$1" README.md | sed 's/^ *//'
}
MULTIPLY_STATE=$(readme_line 'STATE A=2A')
FIRST_STATE=$(readme_line 'STATE A=0C')
FIRST_MEMORY=$(readme_line 'MEMORY 2000: 0C')

# ---------------------------------------------------------------------------------------------
# Windows under Wine

export WINEPREFIX=$CACHE/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Debian's wine64 itself; the /usr/bin/wine wrapper warns about a missing 32-bit Wine on stderr.
WINE=/usr/lib/wine/wine64

ensure_wine_prefix() {
  if [ -f "$WINEPREFIX/.complete" ]; then return; fi
  say "making the Wine prefix $WINEPREFIX (once)"
  rm -rf "$WINEPREFIX"
  # A new prefix announces its creation on the first program's standard error: made here first.
  $WINE wineboot -i >"$CACHE/wineboot.log" 2>&1 || { cat "$CACHE/wineboot.log" >&2; exit 1; }
  wineserver -w
  touch "$WINEPREFIX/.complete"
}

# The Windows path of a Linux path (Wine's Z: drive), with backslashes.
windows_path() {
  printf 'Z:%s' "$1" | tr / '\\'
}

# Runs one program twice, Linux then Windows, in twin folders, and compares everything.
#   compare NAME ARGUMENTS...   (ARGUMENTS relative to the twin folder)
compare() {
  local name=$1
  shift
  local side
  for side in linux windows; do
    rm -f "$WORK/$side/out.lst" "$WORK/$side/out.csv"
  done
  local linux_status=0 windows_status=0
  (cd "$WORK/linux" && "$LINUX/kestrin-run" "$@" >../linux.out 2>../linux.err) || linux_status=$?
  (cd "$WORK/windows" && $WINE "$WINDOWS/kestrin-run.exe" "$@" >../windows.out 2>../windows.err) || windows_status=$?
  local problem=""
  [ "$linux_status" = "$windows_status" ] || problem+=" exit status $linux_status against $windows_status;"
  cmp -s "$WORK/linux.out" "$WORK/windows.out" || problem+=" standard output differs;"
  cmp -s "$WORK/linux.err" "$WORK/windows.err" || problem+=" standard error differs;"
  local file
  for file in out.lst out.csv; do
    if [ -e "$WORK/linux/$file" ] || [ -e "$WORK/windows/$file" ]; then
      cmp -s "$WORK/linux/$file" "$WORK/windows/$file" || problem+=" $file differs;"
    fi
  done
  if grep -q $'\r' "$WORK/windows.out" "$WORK/windows.err"; then problem+=" a \\r was written;"; fi
  if [ -n "$problem" ]; then
    fail "kestrin-run $name ($*):$problem"
    diff <(cat "$WORK/linux.out" "$WORK/linux.err") <(cat "$WORK/windows.out" "$WORK/windows.err") | head -20 >&2 || true
  fi
  compared=$((compared + 1))
}

test_windows_runner() {
  say "kestrin-run.exe against kestrin-run on every program in tests/programs"
  local side
  for side in linux windows; do
    mkdir -p "$WORK/$side/programs"
    cp tests/programs/* "$WORK/$side/programs/"
    printf 'mvi a, 5\nmvi q, 7\nhlt\n' >"$WORK/$side/programs/broken.asm"
    printf 'loop:\njmp loop\n' >"$WORK/$side/programs/endless.asm"
  done
  compared=0
  local program name syntax
  for program in tests/programs/*.asm; do
    name=$(basename "$program")
    syntax=()
    [[ $name == ext_* ]] && syntax=(--syntax extended)
    compare "$name" "${syntax[@]}" --state "programs/$name"
    compare "$name" "${syntax[@]}" --state --cycles --listing out.lst --save-memory out.csv "programs/$name"
    compare "$name" "${syntax[@]}" --quiet --cpu intel --state "programs/$name"
    compare "$name" "${syntax[@]}" --load-memory programs/block_source.csv --state "programs/$name"
    compare "$name" --editor --state "programs/$name"
  done
  compare errors --state programs/broken.asm
  compare errors --state programs/missing.asm
  compare errors --max-steps 50 --state programs/endless.asm
  compare errors --no-such-option
  compare errors
  compare usage --help
  compare usage --version
  say "$compared runs compared"
  grep -qx "kestrin $VERSION" "$WORK/windows.out" || fail "kestrin-run.exe --version printed $(cat "$WORK/windows.out")"
}

# Windows paths: backslashes, a drive letter, spaces and letters outside ASCII, for reading the
# program and writing the memory file.
test_windows_paths() {
  say "Windows paths, spaces and non-ASCII file names"
  local folder="$WORK/Kurs 8085 – Übung"
  mkdir -p "$folder"
  cp tests/programs/multiply.asm "$folder/Programm ä.asm"
  local out status=0
  out=$(cd "$WORK/windows" && $WINE "$WINDOWS/kestrin-run.exe" --quiet --state \
    --save-memory "$(windows_path "$folder/Speicher ö.csv")" "$(windows_path "$folder/Programm ä.asm")" 2>/dev/null) || status=$?
  [ "$status" = 0 ] && [ "$out" = "$MULTIPLY_STATE" ] || fail "kestrin-run.exe with a Windows path printed '$out' (status $status)"
  "$LINUX/kestrin-run" --quiet --save-memory "$WORK/linux-multiply.csv" tests/programs/multiply.asm >/dev/null
  cmp -s "$folder/Speicher ö.csv" "$WORK/linux-multiply.csv" || fail "the memory file saved under a non-ASCII name differs or is missing"
  out=$(cd "$WORK/windows" && $WINE "$WINDOWS/kestrin-run.exe" --quiet --state 'programs\multiply.asm' 2>/dev/null) || true
  [ "$out" = "$MULTIPLY_STATE" ] || fail "kestrin-run.exe programs\\multiply.asm printed '$out'"
  # The window: Load File and Ctrl+S save with such names (the dialog's answer given by the script).
  cat >"$WORK/unicode.script" <<SCRIPT
choose-file $(windows_path "$folder/Programm ä.asm")
click Load File
click Execute All
until-halted 100
state
click Open Code Editor
click ##sourcecode
type mvi a, 1\nhlt\n
save-as $(windows_path "$folder/Gespeichert ü.asm")
key Ctrl+S
frames 2
SCRIPT
  out=$(cd "$WORK/windows" && SDL_VIDEODRIVER=dummy $WINE "$WINDOWS/kestrin.exe" --script "$(windows_path "$WORK/unicode.script")" 2>&1 | grep '^STATE') || true
  [ "$out" = "$MULTIPLY_STATE" ] || fail "kestrin.exe did not load a non-ASCII file name: '$out'"
  grep -q 'MVI A, 1' "$folder/Gespeichert ü.asm" 2>/dev/null || grep -qi 'mvi a, 1' "$folder/Gespeichert ü.asm" 2>/dev/null ||
    fail "kestrin.exe did not save under a non-ASCII file name"
}

# The window with SDL's dummy driver: the first program's script plays as on Linux.
test_windows_script() {
  say "kestrin.exe --script first-program.script (dummy video driver)"
  local linux_status=0 windows_status=0
  SDL_VIDEODRIVER=dummy "$LINUX/kestrin" --script docs/first-program.script \
    >"$WORK/linux-script.out" 2>"$WORK/linux-script.err" || linux_status=$?
  SDL_VIDEODRIVER=dummy $WINE "$WINDOWS/kestrin.exe" --script docs/first-program.script \
    >"$WORK/windows-script.out" 2>"$WORK/windows-script.err" || windows_status=$?
  [ "$linux_status" = 0 ] && [ "$windows_status" = 0 ] || fail "the script ended with $linux_status on Linux, $windows_status on Windows"
  grep -qxF "$FIRST_STATE" "$WORK/windows-script.out" || fail "kestrin.exe --script printed no '$FIRST_STATE'"
  grep -qxF "$FIRST_MEMORY" "$WORK/windows-script.out" || fail "kestrin.exe --script printed no '$FIRST_MEMORY'"
  diff <(grep -E '^(STATE|MEMORY)' "$WORK/linux-script.out") <(grep -E '^(STATE|MEMORY)' "$WORK/windows-script.out") >&2 ||
    fail "kestrin.exe --script printed other STATE or MEMORY lines than kestrin"
  cmp -s "$WORK/linux-script.out" "$WORK/windows-script.out" || fail "kestrin.exe --script: standard output differs from Linux"
  cmp -s "$WORK/linux-script.err" "$WORK/windows-script.err" || fail "kestrin.exe --script: standard error differs from Linux"
  if grep -q $'\r' "$WORK/windows-script.out" "$WORK/windows-script.err"; then fail "kestrin.exe wrote a \\r"; fi
  (cd "$WORK" && $WINE "$WINDOWS/kestrin.exe" --version >version.out 2>&1) || true
  grep -qx "kestrin $VERSION" "$WORK/version.out" || fail "kestrin.exe --version printed $(cat "$WORK/version.out")"
}

# The real window under Wine, on an X server: the first program halted, photographed from the X
# server's screen, not from Kestrin's own renderer.
test_windows_window() {
  say "kestrin.exe under Wine with Xvfb on :$DISPLAY_NUMBER: a screenshot"
  if ! xdpyinfo -display ":$DISPLAY_NUMBER" >/dev/null 2>&1; then
    Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do xdpyinfo -display ":$DISPLAY_NUMBER" >/dev/null 2>&1 && break; sleep 0.2; done
  fi
  # The first program's steps, then the window stays up while it is photographed.
  # The first program from a file, loaded and run with the keyboard (Ctrl+O, F10, F5): the
  # window under Wine has the focus, and its mouse follows the X server's pointer.
  printf '; add two numbers and keep the sum\nMVI A, 5\nMVI B, 7\nADD B\nSTA 2000H\nHLT\n' >"$WORK/first program.asm"
  cat >"$WORK/window.script" <<SCRIPT
frames 60
choose-file $(windows_path "$WORK/first program.asm")
key Ctrl+O
frames 5
key F10
key F5
until-halted 100
state
memory 2000 1
frames 100000
SCRIPT
  local shot=$DIST/kestrin-$VERSION-windows-wine.png attempt
  rm -f "$shot"
  # Wine's desktop process starts with the first window; on a busy machine it can miss its time
  # ("Couldn't create window: Invalid handle"), so a second attempt is made.
  for attempt in 1 2; do
    (cd "$ROOT" && DISPLAY=":$DISPLAY_NUMBER" $WINE "$WINDOWS/kestrin.exe" --script "$(windows_path "$WORK/window.script")" \
      >"$WORK/window.out" 2>"$WORK/window.err") &
    local app=$!
    for _ in $(seq 600); do
      grep -qxF "$FIRST_MEMORY" "$WORK/window.out" 2>/dev/null && break
      kill -0 $app 2>/dev/null || break
      sleep 0.2
    done
    if grep -qxF "$FIRST_MEMORY" "$WORK/window.out"; then
      sleep 1
      import -display ":$DISPLAY_NUMBER" -window root "$shot"
      say "screenshot: $shot"
    fi
    kill $app 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    wait $app 2>/dev/null || true
    [ -f "$shot" ] && break
    say "attempt $attempt: $(head -1 "$WORK/window.err")"
  done
  [ -f "$shot" ] || fail "the window under Wine and Xvfb did not play the first program: $(tail -3 "$WORK/window.err")"
  # An all-black or all-one-colour screen means Wine drew nothing.
  if [ -f "$shot" ] && [ "$(convert "$shot" -format '%k' info:)" -lt 16 ]; then
    fail "the screenshot under Wine shows no window ($shot)"
  fi
}

# Windows' own open-file dialog (SDL's, through Wine's common dialogs): opened with Ctrl+O in a
# folder with a non-ASCII name, the file chosen in it with a double click, and loaded.
test_windows_dialog() {
  say "kestrin.exe: Windows' open-file dialog, a non-ASCII folder and file name"
  local folder="$WORK/Übung ä"
  mkdir -p "$folder"
  cp tests/programs/multiply.asm "$folder/Prögramm.asm"
  printf 'frames 60\nkey Ctrl+O\nframes 100000\n' >"$WORK/dialog.script"
  (cd "$folder" && DISPLAY=":$DISPLAY_NUMBER" $WINE "$WINDOWS/kestrin.exe" --script "$(windows_path "$WORK/dialog.script")" \
    >"$WORK/dialog.out" 2>"$WORK/dialog.err") &
  local app=$! dialog=""
  for _ in $(seq 300); do
    dialog=$(DISPLAY=":$DISPLAY_NUMBER" xdotool search --name "Select Program File" 2>/dev/null | head -1) && [ -n "$dialog" ] && break
    sleep 0.2
  done
  if [ -z "$dialog" ]; then
    fail "no open-file dialog appeared after Ctrl+O: $(tail -2 "$WORK/dialog.err")"
  else
    sleep 5
    import -display ":$DISPLAY_NUMBER" -window root "$DIST/kestrin-$VERSION-windows-dialog.png"
    # The folder's one file is the first entry of the dialog's list.
    # Without a window manager the dialog opens at the screen's top left corner.
    DISPLAY=":$DISPLAY_NUMBER" xdotool mousemove 170 82 click --repeat 2 --delay 80 1
    for _ in $(seq 100); do grep -q 'Loaded at' "$WORK/dialog.out" && break; sleep 0.2; done
    grep -q 'Loaded at' "$WORK/dialog.out" || fail "the file chosen in the open-file dialog was not loaded"
  fi
  kill $app 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wait $app 2>/dev/null || true
}

if [ "$ONLY" != debian ]; then
  ensure_wine_prefix
  WINDOWS="$WORK/Kestrin for Windows/kestrin-$VERSION-windows-x86_64"
  mkdir -p "$WORK/Kestrin for Windows"
  unzip -q "$ZIP" -d "$WORK/Kestrin for Windows"
  if [ "$ONLY" != window ]; then
    test_windows_runner
    test_windows_paths
    test_windows_script
  fi
  test_windows_window
  test_windows_dialog
fi

# ---------------------------------------------------------------------------------------------
# Debian: clean roots

# archive_uri and ensure_root
source "$ROOT/scripts/debian-roots.sh"

# What a root holds, apart from apt's and dpkg's own records, logs and temporary files.
root_files() { # root
  (cd "$1" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log \) -prune -o -print | sort)
}

test_debian() { # suite
  local suite=$1
  ensure_root "$suite"
  say "Debian $suite: apt install ./$(basename "$DEB") in a clean root"
  local root=$WORK/root-$suite
  cp -a "$CACHE/debian-roots/$suite" "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc" 2>/dev/null || true
  cp "$DEB" "$root/tmp/"
  in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
  root_files "$root" >"$WORK/$suite-before.txt"
  if ! in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt install -y ./$(basename "$DEB")" >"$WORK/$suite-install.log" 2>&1; then
    tail -20 "$WORK/$suite-install.log" >&2
    fail "Debian $suite: the package did not install"
    return
  fi
  root_files "$root" >"$WORK/$suite-installed.txt"
  local examples=/usr/share/doc/kestrin/examples out
  out=$(in_root kestrin-run --state $examples/multiply.asm 2>/dev/null | tail -1)
  [ "$out" = "$MULTIPLY_STATE" ] || fail "Debian $suite: kestrin-run --state printed '$out'"
  out=$(in_root sh -c "cd $examples && SDL_VIDEODRIVER=dummy kestrin --script first-program.script" 2>"$WORK/$suite-script.err") ||
    fail "Debian $suite: kestrin --script failed: $(tail -3 "$WORK/$suite-script.err")"
  grep -qxF "$FIRST_STATE" <<<"$out" || fail "Debian $suite: kestrin --script printed no '$FIRST_STATE'"
  grep -qxF "$FIRST_MEMORY" <<<"$out" || fail "Debian $suite: kestrin --script printed no '$FIRST_MEMORY'"
  out=$(in_root kestrin --version)
  [ "$out" = "kestrin $VERSION" ] || fail "Debian $suite: kestrin --version printed '$out'"
  [ -e "$root/root/.config/kestrin" ] && fail "Debian $suite: a script run left settings in /root/.config/kestrin"
  in_root test -f /usr/share/applications/kestrin.desktop || fail "Debian $suite: no desktop entry"
  in_root sh -c 'man -w kestrin >/dev/null 2>&1 || test -f /usr/share/man/man1/kestrin.1.gz' || fail "Debian $suite: no man page"
  local installed
  installed=$(in_root dpkg -L kestrin)
  if ! in_root sh -c "DEBIAN_FRONTEND=noninteractive apt remove -y kestrin" >>"$WORK/$suite-install.log" 2>&1; then
    fail "Debian $suite: apt remove kestrin failed"
  fi
  # Left behind: a file of the package; a file the programs made while they ran; any file
  # named after Kestrin. (The dependencies apt brought stay, as apt remove leaves them.)
  local path leftovers=""
  while read -r path; do
    [ -f "$root$path" ] && leftovers+=" $path"
  done <<<"$installed"
  root_files "$root" >"$WORK/$suite-removed.txt"
  while read -r path; do
    [ -n "$path" ] && leftovers+=" ${path#.}"
  done < <(comm -13 "$WORK/$suite-installed.txt" "$WORK/$suite-removed.txt"
    comm -13 "$WORK/$suite-before.txt" "$WORK/$suite-removed.txt" | grep -i kestrin)
  [ -z "$leftovers" ] || fail "Debian $suite: apt remove kestrin left:$leftovers"
  in_root dpkg -s kestrin >/dev/null 2>&1 && [ "$(in_root dpkg-query -W -f='${Status}' kestrin)" != "deinstall ok config-files" ] &&
    fail "Debian $suite: dpkg still lists kestrin"
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf "$root"
  say "Debian $suite: installed, ran, removed"
}

if [ "$ONLY" = all ] || [ "$ONLY" = debian ]; then
  test_debian trixie
  test_debian bookworm
fi

if [ $failures -gt 0 ]; then
  echo "[dist-test] $failures check(s) failed" >&2
  exit 1
fi
say "all checks passed"
