#!/usr/bin/env bash
# `make web-test`: serves dist/web on 127.0.0.1 and drives Debian's headless Chromium through it
# with puppeteer-core (web/test/web-test.js, pinned in web/test/package-lock.json, installed from
# the npm registry into the cache without a browser download): the docs script played by
# ?script=first-program, then the first program typed and stepped with real key and mouse events,
# then the page as an app (web/test/app-checks.js): share links, clipboard, kept settings, touch,
# installability and the page offline, and the debugger in the page (web/test/debugger-checks.js).
# The screenshots are kept as dist/kestrin-VERSION-web.png, dist/touch-*.png and dist/debugger-*.png;
# the times to the first frame (first and repeat visit), the page's size and the quiet Execute All's
# speed (beside the desktop window's and kestrin-run's) are printed, not held to.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
CACHE=${KESTRIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin-deps}
DIST=${DIST:-dist}
VERSION=$(sed -n 's/^project(Kestrin VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -f "$DIST/web/index.html" ] || { echo "web-test: run make web first" >&2; exit 1; }
say() { echo "[web-test] $*"; }

# puppeteer-core, once per version of the lock file.
npm_dir=$CACHE/web/npm
if ! cmp -s web/test/package-lock.json "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules" ]; then
  say "installing puppeteer-core from npm into $npm_dir"
  rm -rf "$npm_dir"
  mkdir -p "$npm_dir"
  cp web/test/package.json web/test/package-lock.json "$npm_dir/"
  # npm's download cache stays in the cache folder too, not in ~/.npm.
  (cd "$npm_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --cache "$CACHE/web/npm-cache" >npm.log 2>&1) ||
    { tail -20 "$npm_dir/npm.log" >&2; rm -rf "$npm_dir/node_modules"; exit 1; }
fi

# The README's own lines: what the first program's script prints.
readme_line() { grep -m1 -E "^ +$1" README.md | sed 's/^ *//'; }
FIRST_STATE=$(readme_line 'STATE A=0C')
FIRST_MEMORY=$(readme_line 'MEMORY 2000: 0C')

# Served as a static host would: the page's folder, and a script of a teacher's beside it.
WORK=$(mktemp -d)
server=""
trap 'if [ -n "$server" ]; then kill $server 2>/dev/null || true; fi; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/site/scripts"
cp -r "$DIST/web/." "$WORK/site/"
printf 'click Open Code Editor\nclick ##sourcecode\ntype mvi a, 5\\nhlt\\n\nclick Assemble\nclick Load into Memory\nclick Step\nstate\n' \
  >"$WORK/site/scripts/step.script"
MULTIPLY_STATE=$(readme_line 'STATE A=2A')

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$WORK/site" "$port" >"$CACHE/web/http.log" 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
say "serving $DIST/web on http://127.0.0.1:$port/"
# The last check stops the server (the page with no network), so it is told the server's id.
status=0
NODE_PATH=$npm_dir/node_modules node web/test/web-test.js "http://127.0.0.1:$port/" "$FIRST_STATE" "$FIRST_MEMORY" \
  "$DIST/kestrin-$VERSION-web.png" "$WORK" "$ROOT/tests/programs/multiply.asm" "$MULTIPLY_STATE" "$server" |
  tee "$WORK/web-test.log" || status=$?
bytes=$(cat "$DIST"/web/* | wc -c)
say "the page's files: $bytes bytes in all (budget: 5,000,000)"

# The page's quiet Execute All of web/test/quiet-run.asm (timed above) beside the desktop window's
# (its script, on SDL's dummy video driver: software rendering, as in the headless browser) and
# kestrin-run --quiet's, when the desktop build is there: wall and processor seconds, and the
# ratios. Printed, not held to.
BUILD=${BUILD:-build}
page_seconds=$(sed -n 's/.*SPEED page \([0-9.]*\) s.*/\1/p' "$WORK/web-test.log")
if [ -n "$page_seconds" ] && [ -x "$BUILD/kestrin" ] && [ -x "$BUILD/kestrin-run" ]; then
  python3 - "$page_seconds" "$BUILD" <<'PYTHON'
import os, resource, subprocess, sys, time
page, build = float(sys.argv[1]), sys.argv[2]
def timed(command, environment=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    result = subprocess.run(command, env=environment, capture_output=True, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
    state = [line for line in result.stdout.splitlines() if line.startswith('STATE ')]
    if result.returncode != 0 or not state or 'HALTED=1' not in state[-1]:
        sys.exit(f"[web-test] {command[0]} did not run quiet-run.asm to its HLT: {result.stderr.strip()[-300:]}")
    return wall, cpu
runner = timed([f"{build}/kestrin-run", "--quiet", "--state", "--max-steps", "100000000", "web/test/quiet-run.asm"])
window = timed([f"{build}/kestrin", "--script", "web/test/quiet-run.script"], dict(os.environ, SDL_VIDEODRIVER="dummy"))
print(f"[web-test] SPEED kestrin-run --quiet {runner[0]:.2f} s ({runner[1]:.2f} s of processor time)")
print(f"[web-test] SPEED desktop window {window[0]:.2f} s ({window[1]:.2f} s of processor time, its start included)")
print(f"[web-test] SPEED page {page:.2f} s")
print(f"[web-test] SPEED ratios: desktop window / kestrin-run {window[0] / runner[0]:.1f} "
      f"(processor time {window[1] / max(runner[1], 1e-3):.1f}), page / desktop window {page / window[0]:.1f}, "
      f"page / kestrin-run {page / runner[0]:.1f}")
PYTHON
fi
exit $status
