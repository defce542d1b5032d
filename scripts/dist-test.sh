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
#   - every program of File > Examples loaded from the menu and run, with the settings it needs
#   - kestrin-grade.exe on the example assignment: the same report as kestrin-grade's
#   - README.txt's commands, as PowerShell needs them written (.\kestrin-run.exe)
#   - the narration's pace into Wine's console (a pseudo-terminal), held to a floor
#  Both packages: no path of the build machine in the programs or the examples; the .deb passes
#   lintian --pedantic without an error or a warning; the README's glibc floor is the programs'.
#  Debian: the package installed with apt into clean Debian 13 and Debian 12 roots (debootstrap
#   minbase, cached); there kestrin-run --state, kestrin --script, File > Examples, the examples'
#   scripts (as a user who cannot write there) and kestrin-grade run, and apt remove leaves no
#   file behind.
# Set DIST_TEST_ONLY=windows or debian to run one half, window for the window and dialog alone,
# packages for the checks of the two files alone.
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

# Narrated instructions a second that kestrin-run.exe must reach in Wine's console. Written in
# blocks, it made 15,895 here; line by line it made about 10.
CONSOLE_FLOOR=2000

# A script that loads every program of File > Examples from the menu, as a user would, runs it for
# a while and prints its state: each STATE line must show steps taken, that is a program that
# loaded at the first click. The menu's titles are read from the table the window draws.
EXAMPLE_TITLES=$(sed -n 's/^ *{"\([^"]*\)", "[^"]*\.asm".*/\1/p' app/control/examples.h)
examples_script() {
  local title
  while read -r title; do
    printf 'click File\nclick Examples\nclick %s\nframes 2\nclick Execute All\nframes 5\nstate\n' "$title"
  done <<<"$EXAMPLE_TITLES"
}

# Whether a run of examples_script printed one STATE line with steps for every example.
examples_ran() { # output-file
  local states
  states=$(grep -c '^STATE .* STEPS=[1-9]' "$1" || true)
  [ "$states" = "$(wc -l <<<"$EXAMPLE_TITLES")" ]
}

# The example assignment's right and two wrong attempts: kestrin-grade exits 1.
GRADE_SUBMISSIONS="solution.asm wrong-no-carry.asm wrong-hard-coded.asm"
linux_grade_report() {
  # shellcheck disable=SC2086
  (cd docs/assignments/add-bytes && "$LINUX/kestrin-grade" assignment.toml $GRADE_SUBMISSIONS 2>&1) || true
}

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

# File > Examples under Wine: found beside kestrin.exe, though the window starts elsewhere.
test_windows_examples() {
  say "kestrin.exe: every program of File > Examples loads from the menu"
  examples_script >"$WORK/examples.script"
  (cd "$WORK" && SDL_VIDEODRIVER=dummy $WINE "$WINDOWS/kestrin.exe" --script "$(windows_path "$WORK/examples.script")" \
    >"$WORK/examples-windows.out" 2>"$WORK/examples-windows.err") ||
    fail "kestrin.exe: File > Examples: $(tail -2 "$WORK/examples-windows.err")"
  examples_ran "$WORK/examples-windows.out" ||
    fail "kestrin.exe: not every example loaded and ran: $(grep '^STATE' "$WORK/examples-windows.out" | tr '\n' '|')"
}

# The example assignment graded by kestrin-grade.exe from the examples folder: the Linux
# kestrin-grade's very report.
test_windows_grader() {
  say "kestrin-grade.exe on the example assignment"
  local status=0
  # shellcheck disable=SC2086
  (cd "$WINDOWS/examples/add-bytes" && $WINE "$WINDOWS/kestrin-grade.exe" assignment.toml $GRADE_SUBMISSIONS \
    >"$WORK/grade-windows.out" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "kestrin-grade.exe exited $status (1 expected: two attempts are wrong)"
  grep -q 'solution.asm' "$WORK/grade-windows.out" || fail "kestrin-grade.exe graded nothing: $(head -3 "$WORK/grade-windows.out")"
  if ! cmp -s <(linux_grade_report) "$WORK/grade-windows.out"; then
    fail "kestrin-grade.exe's report differs from kestrin-grade's"
    diff <(linux_grade_report) "$WORK/grade-windows.out" | head >&2
  fi
}

# README.txt's commands: PowerShell runs a program of the current folder only when its path says
# so (.\kestrin-run.exe). Two of them run in the unzipped folder, through Wine's command
# interpreter.
test_windows_readme() {
  say "README.txt's commands"
  local text bare line out
  text=$(tr -d '\r' <"$WINDOWS/README.txt")
  bare=$(grep -E '^    [a-z-]+\.exe' <<<"$text" || true)
  [ -z "$bare" ] || fail "README.txt names a program without .\\ before it, which PowerShell does not run: $bare"
  line=$(grep -m1 -E '^    \.\\kestrin-run\.exe' <<<"$text" | sed 's/^ *//')
  out=$(cd "$WINDOWS" && $WINE cmd /c "$line" 2>/dev/null | tr -d '\r' | tail -1) || true
  [ -n "$line" ] && [ "$out" = "$MULTIPLY_STATE" ] || fail "README.txt's '$line' printed '$out'"
  line=$(grep -m1 -E '^    \.\.\\\.\.\\kestrin-grade\.exe' <<<"$text" | sed 's/^ *//')
  out=$(cd "$WINDOWS/examples/add-bytes" && $WINE cmd /c "$line" 2>/dev/null | tr -d '\r') || true
  [ -n "$line" ] && grep -q 'wrong-no-carry.asm' <<<"$out" || fail "README.txt's '$line' printed '$(head -2 <<<"$out")'"
}

# Seconds since the epoch, with nanoseconds.
now() { date +%s.%N; }

# kestrin-run.exe narrating into Wine's console: with its standard streams on a pseudo-terminal,
# Wine gives the program a console drawn there. The narrated run's time, less that of the same
# run quiet (Wine's start, with its server already running), is what the narration costs.
test_windows_console() {
  say "kestrin-run.exe narrating into Wine's console"
  # 100 turns of an outer loop around 256 of an inner one: 51,502 instructions.
  printf 'MVI C, 100\nOUTER:\nMVI B, 0\nINNER:\nDCR B\nJNZ INNER\nDCR C\nJNZ OUTER\nHLT\n' >"$WORK/windows/loop.asm"
  local start quiet narrated steps seconds rate round
  for round in 1 2; do
    start=$(now)
    (cd "$WORK/windows" && script -qfec "$WINE '$WINDOWS/kestrin-run.exe' --quiet --state loop.asm" /dev/null \
      >"$WORK/console-quiet.out" </dev/null) || true
    quiet=$(awk -v start="$start" -v end="$(now)" 'BEGIN {print end - start}')
  done
  start=$(now)
  (cd "$WORK/windows" && timeout 300 script -qfec "$WINE '$WINDOWS/kestrin-run.exe' --state loop.asm" /dev/null \
    >"$WORK/console.out" </dev/null) || true
  narrated=$(awk -v start="$start" -v end="$(now)" 'BEGIN {print end - start}')
  # Wine draws the console with terminal escapes around the characters, 80 columns wide.
  steps=$(sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$WORK/console.out" | tr -d '\r\n' | grep -o 'STEPS=[0-9]*' |
    tail -1 | cut -d= -f2)
  if [ -z "$steps" ]; then
    fail "kestrin-run.exe in Wine's console did not finish within 300 s"
    return
  fi
  seconds=$(awk -v narrated="$narrated" -v quiet="$quiet" 'BEGIN {s = narrated - quiet; printf "%.2f", s < 0.01 ? 0.01 : s}')
  rate=$(awk -v steps="$steps" -v seconds="$seconds" 'BEGIN {printf "%d", steps / seconds}')
  say "Wine's console: $steps narrated instructions in $seconds s after Wine's start: $rate a second (floor $CONSOLE_FLOOR)"
  [ "$rate" -ge "$CONSOLE_FLOOR" ] || fail "narration into Wine's console ran at $rate instructions a second, under the floor of $CONSOLE_FLOOR"
}

if [ "$ONLY" != debian ] && [ "$ONLY" != packages ]; then
  ensure_wine_prefix
  WINDOWS="$WORK/Kestrin for Windows/kestrin-$VERSION-windows-x86_64"
  mkdir -p "$WORK/Kestrin for Windows"
  unzip -q "$ZIP" -d "$WORK/Kestrin for Windows"
  if [ "$ONLY" != window ]; then
    test_windows_runner
    test_windows_paths
    test_windows_script
    test_windows_examples
    test_windows_grader
    test_windows_readme
    test_windows_console
  fi
  test_windows_window
  test_windows_dialog
fi

# ---------------------------------------------------------------------------------------------
# What both packages hold

unpack_packages() {
  [ -d "$WORK/unpacked" ] && return
  mkdir -p "$WORK/unpacked/zip" "$WORK/unpacked/deb"
  unzip -q "$ZIP" -d "$WORK/unpacked/zip"
  dpkg-deb -x "$DEB" "$WORK/unpacked/deb"
}

# The build machine's paths stay behind: neither the checkout, nor a build folder, nor the source
# tree's layout in a program or an example (a student's copy has none of them). Nor a program that
# Load File refuses in the default syntax.
test_no_build_paths() {
  say "no build path in the programs or the examples"
  unpack_packages
  local program found
  for program in "$WORK"/unpacked/zip/*/*.exe "$WORK"/unpacked/deb/usr/bin/*; do
    found=$(strings -a "$program" | grep -F -e "$ROOT" -e "build/kestrin" -e "docs/examples" | head -3 || true)
    [ -z "$found" ] || fail "$(basename "$program") names a build path: $found"
  done
  found=$(grep -rlE -e "$ROOT" -e 'build/|docs/|tests/' "$WORK"/unpacked/zip/*/examples "$WORK/unpacked/deb/usr/share/kestrin/examples" || true)
  [ -z "$found" ] || fail "examples name a build path: $found"
  found=$(cd "$WORK/unpacked" && find . -path '*/examples/*' -name 'ext_*')
  [ -z "$found" ] || fail "examples that Load File refuses in the default syntax: $found"
}

# lintian, pedantic: no error and no warning (each override in packaging/lintian-overrides says
# why).
test_lintian() {
  say "lintian --pedantic $(basename "$DEB")"
  local report
  report=$(lintian --pedantic --display-info "$DEB" 2>&1 | grep -v 'running with root privileges' || true)
  [ -z "$report" ] || sed 's/^/[dist-test] lintian: /' <<<"$report"
  if grep -qE '^[EW]: ' <<<"$report"; then fail "lintian reports errors or warnings"; fi
}

# The README's "glibc X or newer" is the newest GLIBC_ symbol version the Linux programs import.
test_glibc_floor() {
  unpack_packages
  local floor stated
  floor=$(objdump -T "$WORK"/unpacked/deb/usr/bin/* | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -1)
  stated=$(grep -m1 -o 'glibc [0-9.]* or newer' README.md | sed 's/glibc \([0-9.]*\) or newer/\1/')
  say "glibc floor: $floor (the README says ${stated:-nothing})"
  [ "$floor" = "$stated" ] || fail "the programs need glibc $floor, the README says ${stated:-nothing}"
}

if [ "$ONLY" = all ] || [ "$ONLY" = packages ]; then
  test_no_build_paths
  test_lintian
  test_glibc_floor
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
  local examples=/usr/share/kestrin/examples out
  out=$(in_root kestrin-run --state $examples/multiply.asm 2>/dev/null | tail -1)
  [ "$out" = "$MULTIPLY_STATE" ] || fail "Debian $suite: kestrin-run --state printed '$out'"
  out=$(in_root sh -c "cd $examples && SDL_VIDEODRIVER=dummy kestrin --script first-program.script" 2>"$WORK/$suite-script.err") ||
    fail "Debian $suite: kestrin --script failed: $(tail -3 "$WORK/$suite-script.err")"
  grep -qxF "$FIRST_STATE" <<<"$out" || fail "Debian $suite: kestrin --script printed no '$FIRST_STATE'"
  grep -qxF "$FIRST_MEMORY" <<<"$out" || fail "Debian $suite: kestrin --script printed no '$FIRST_MEMORY'"
  # Every script of the examples plays from their folder, for a user who cannot write there.
  local script
  for script in "$root$examples"/*.script; do
    in_root setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp SDL_VIDEODRIVER=dummy \
      sh -c "cd $examples && kestrin --script $(basename "$script")" >/dev/null 2>"$WORK/$suite-script.err" ||
      fail "Debian $suite: $(basename "$script") did not play from $examples: $(tail -2 "$WORK/$suite-script.err")"
  done
  examples_script >"$root/tmp/examples.script"
  in_root sh -c "cd /tmp && SDL_VIDEODRIVER=dummy kestrin --script examples.script" >"$WORK/$suite-examples.out" 2>&1 ||
    fail "Debian $suite: File > Examples: $(tail -2 "$WORK/$suite-examples.out")"
  examples_ran "$WORK/$suite-examples.out" ||
    fail "Debian $suite: not every example loaded and ran: $(grep '^STATE' "$WORK/$suite-examples.out" | tr '\n' '|')"
  # kestrin-grade on the example assignment: the report of the build's own kestrin-grade.
  local status=0
  out=$(in_root sh -c "cd $examples/add-bytes && kestrin-grade assignment.toml $GRADE_SUBMISSIONS" 2>&1) || status=$?
  [ "$status" = 1 ] && [ "$out" = "$(linux_grade_report)" ] ||
    fail "Debian $suite: kestrin-grade printed (status $status) '$(head -3 <<<"$out")'"
  in_root sh -c 'man -w kestrin-grade >/dev/null 2>&1 || test -f /usr/share/man/man1/kestrin-grade.1.gz' ||
    fail "Debian $suite: no man page for kestrin-grade"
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
