#!/usr/bin/env bash
# make grader: dist/kestrin-gradescope.zip, the autograder bundle that Gradescope takes: setup.sh,
# run_autograder, a statically linked kestrin-grade and an assignment (ASSIGNMENT, a folder with
# assignment.toml; docs/assignments/add-bytes by default).
# make grader-test: the bundle in a clean minbase Debian root laid out as Gradescope lays out
# /autograder, grading a right and a wrong submission; results.json checked field by field.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BUILD=${BUILD:-build}
ASSIGNMENT=${ASSIGNMENT:-docs/assignments/add-bytes}
CACHE=${KESTRIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin-deps}
BUNDLE=dist/kestrin-gradescope.zip
say() { echo "[grader] $*"; }
fail() {
  echo "[grader] error: $*" >&2
  exit 1
}

make_bundle() {
  cmake --build "$BUILD" --target kestrin-grade-static >/dev/null
  local stage
  stage=$(mktemp -d)
  mkdir -p "$stage/assignment"
  strip -o "$stage/kestrin-grade" "$BUILD/kestrin-grade-static"
  cp packaging/gradescope/setup.sh packaging/gradescope/run_autograder "$stage/"
  chmod +x "$stage/setup.sh" "$stage/run_autograder" "$stage/kestrin-grade"
  cp -r "$ASSIGNMENT"/. "$stage/assignment/"
  mkdir -p dist
  rm -f "$BUNDLE"
  (cd "$stage" && zip -qr -X "$ROOT/$BUNDLE" .)
  rm -rf "$stage"
  say "$BUNDLE: $(wc -c <"$BUNDLE") bytes"
}

# The bundle graded in a clean root, as Gradescope would: unzipped into /autograder/source,
# setup.sh run, then run_autograder for a submission in /autograder/submission.
grade_in_root() { # root submission-file expected-score
  local root=$1
  rm -rf "$root/autograder"
  mkdir -p "$root/autograder/source" "$root/autograder/submission" "$root/autograder/results"
  unzip -q "$BUNDLE" -d "$root/autograder/source"
  cp "$2" "$root/autograder/submission/"
  local run=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8)
  "${run[@]}" sh /autograder/source/setup.sh
  cp "$root/autograder/source/run_autograder" "$root/autograder/run_autograder"
  "${run[@]}" /autograder/run_autograder || fail "run_autograder failed for $(basename "$2")"
  local results=$root/autograder/results/results.json
  check_results "$results" "$3" "$(basename "$2")"
}

# Gradescope's fields: a top-level score and tests, each test with name, score, max_score,
# status (passed or failed), output and visibility.
check_results() { # results.json expected-score name
  local text
  text=$(cat "$1")
  grep -q "^{\"score\": $2, " <<<"$text" || fail "$3: results.json does not start with score $2: ${text:0:200}"
  local field
  for field in '"execution_time": ' '"tests": [' '"name": "' '"number": "' '"max_score": ' '"status": "' \
    '"output": "' '"visibility": "'; do
    grep -qF "$field" <<<"$text" || fail "$3: results.json has no $field"
  done
  local tests passed failed
  tests=$(grep -c '^  {"name": ' <<<"$text")
  passed=$(grep -c '"status": "passed"' <<<"$text" || true)
  failed=$(grep -c '"status": "failed"' <<<"$text" || true)
  [ $((passed + failed)) = "$tests" ] || fail "$3: $tests tests but $passed passed and $failed failed"
  say "$3: score $2, $tests tests ($passed passed)"
}

source "$ROOT/scripts/debian-roots.sh"

test_bundle() {
  command -v debootstrap >/dev/null || bash scripts/install-deps.sh dist
  ensure_root bookworm
  local base=$CACHE/debian-roots/bookworm
  local root
  root=$(mktemp -d)
  cp -a "$base/." "$root/"
  grade_in_root "$root" "$ASSIGNMENT/solution.asm" 10
  grade_in_root "$root" "$ASSIGNMENT/wrong-no-carry.asm" 4.5
  rm -rf "$root"
}

make_bundle
if [ "${1:-}" = test ]; then test_bundle; fi
