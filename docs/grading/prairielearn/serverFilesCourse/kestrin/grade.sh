#!/bin/sh
# PrairieLearn's external grader entry point: grades /grade/student/program.asm on the question's
# assignment and writes /grade/results/results.json.
here=$(dirname "$0")
mkdir -p /grade/results
"$here/kestrin-grade" --format prairielearn /grade/tests/assignment.toml /grade/student/program.asm \
  >/grade/results/results.json 2>/grade/results/grader.err
status=$?
# 0: every case passed; 1: some failed, which is a score like any other.
[ "$status" -le 1 ] && exit 0
reason=$(head -c 500 /grade/results/grader.err | tr -d '"\\' | tr '\n' ' ')
printf '{"gradable": false, "message": "%s"}\n' "Kestrin could not grade this submission: $reason" \
  >/grade/results/results.json
exit 0
