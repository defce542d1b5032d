#!/usr/bin/env bash
# make grader: dist/kestrin-gradescope.zip, the autograder bundle that Gradescope takes: setup.sh,
# run_autograder, a statically linked kestrin-grade and an assignment (ASSIGNMENT, a folder with
# assignment.toml; docs/assignments/add-bytes by default).
# make grader-test: the bundle in a clean minbase Debian root laid out as Gradescope lays out
# /autograder, grading a right and a wrong submission; results.json checked field by field. Then the
# PrairieLearn and GitHub Classroom examples of docs/grading on their own layouts. The root is the
# clean Debian 12 one that make dist-test keeps in the cache (made here if missing).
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

# PrairieLearn's layout: the question's tests/ in /grade/tests, the course's server files in
# /grade/serverFilesCourse, the student's file in /grade/student; results in /grade/results.
prairielearn_in_root() { # root submission-file expected-score
  local root=$1 examples=docs/grading/prairielearn
  rm -rf "$root/grade"
  mkdir -p "$root/grade/student" "$root/grade/tests" "$root/grade/serverFilesCourse"
  cp -r "$examples/serverFilesCourse/kestrin" "$root/grade/serverFilesCourse/"
  cp "$BUILD/kestrin-grade-static" "$root/grade/serverFilesCourse/kestrin/kestrin-grade"
  cp "$ASSIGNMENT/assignment.toml" "$ASSIGNMENT/solution.asm" "$root/grade/tests/"
  cp "$2" "$root/grade/student/program.asm"
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin /grade/serverFilesCourse/kestrin/grade.sh ||
    fail "PrairieLearn: grade.sh failed for $(basename "$2")"
  local text field
  text=$(cat "$root/grade/results/results.json")
  grep -q "^{\"gradable\": true, \"score\": $3, " <<<"$text" ||
    fail "PrairieLearn: $(basename "$2"): results.json does not start with gradable and score $3: ${text:0:200}"
  for field in '"message": "' '"tests": [' '"name": "' '"points": ' '"max_points": ' '"output": "'; do
    grep -qF "$field" <<<"$text" || fail "PrairieLearn: $(basename "$2"): results.json has no $field"
  done
  say "PrairieLearn: $(basename "$2"): score $3"
}

# GitHub Classroom's: the workflow's checkout with grading/ in it; every step's command run there,
# each case's exit status as the command grader reads it.
classroom_in_root() { # root submission-file expected-statuses
  local root=$1 repo=/home/runner/work/assignment
  rm -rf "$root$repo"
  mkdir -p "$root$repo/grading"
  cp "$BUILD/kestrin-grade-static" "$root$repo/grading/kestrin-grade"
  cp "$ASSIGNMENT/assignment.toml" "$ASSIGNMENT/solution.asm" "$root$repo/grading/"
  cp "$2" "$root$repo/program.asm"
  local statuses="" command
  while IFS= read -r command; do
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin sh -c "cd $repo && $command" >/dev/null 2>&1 &&
      statuses+="0" || statuses+="1"
  done < <(sed -n 's/^ *command: //p' docs/grading/github-classroom/.github/workflows/classroom.yml)
  [ "$statuses" = "$3" ] || fail "GitHub Classroom: $(basename "$2"): the steps passed as $statuses, not $3"
  say "GitHub Classroom: $(basename "$2"): steps $statuses"
}

test_bundle() {
  command -v debootstrap >/dev/null || bash scripts/install-deps.sh dist
  ensure_root bookworm
  local base=$CACHE/debian-roots/bookworm
  local root
  root=$(mktemp -d)
  cp -a "$base/." "$root/"
  grade_in_root "$root" "$ASSIGNMENT/solution.asm" 10
  grade_in_root "$root" "$ASSIGNMENT/wrong-no-carry.asm" 4.5
  prairielearn_in_root "$root" "$ASSIGNMENT/solution.asm" 1
  prairielearn_in_root "$root" "$ASSIGNMENT/wrong-no-carry.asm" 0.45
  classroom_in_root "$root" "$ASSIGNMENT/solution.asm" 000
  classroom_in_root "$root" "$ASSIGNMENT/wrong-no-carry.asm" 011
  rm -rf "$root"
}

make_bundle
if [ "${1:-}" = test ]; then test_bundle; fi
