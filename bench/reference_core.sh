#!/usr/bin/env bash
# Kestrin's quiet engine beside a reference 8080 core written in C (superzazu/8080), run in turn on
# the same memory images: a tight loop, CPUTEST and, when the copy holds it, the 8080 instruction
# exerciser 8080EXM. Prints instructions per second of each and Kestrin's over the reference's.
#
#   KESTRIN_REFERENCE_8080=/path/to/copy bench/reference_core.sh [build folder]
#
# The copy is a checkout or a bare git directory of the reference core, kept outside this
# repository; it is built in a temporary folder with bench/reference_core_driver.c and nothing of
# it is kept. kestrin-run comes from the build folder (default: build). The machine may be busy:
# the two run alternately, ROUNDS times each (default 3), and the best CPU time (user + system) of
# each counts. CPU_TESTS is where CPUTEST.COM lies (default ../shared/cpu-tests); LOOP_STEPS the
# instructions of the tight loop (default 200000000); EXERCISER=0 leaves 8080EXM out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runner="$build/kestrin-run"
copy=${KESTRIN_REFERENCE_8080:?set KESTRIN_REFERENCE_8080 to a copy of superzazu/8080}
cpu_tests=${CPU_TESTS:-$here/../../shared/cpu-tests}
rounds=${ROUNDS:-3}
loop_steps=${LOOP_STEPS:-200000000}
[ -x "$runner" ] || { echo "no $runner: build kestrin-run first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/core"
if git --git-dir="$copy" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    git --git-dir="$copy" archive HEAD | tar -x -C "$work/core"
elif git -C "$copy" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    git -C "$copy" archive HEAD | tar -x -C "$work/core"
else
    cp -r "$copy"/. "$work/core"
fi
# The reference core's own optimisation level (its Makefile's -O2), and the driver beside it.
cc -O2 -std=c99 -w -I"$work/core" -o "$work/reference" "$here/reference_core_driver.c" "$work/core/i8080.c"

# The tight loop of bench_engine: INR A, MOV B,A, ADD B, LXI H, MOV M,A, PUSH B, POP D, JMP 0.
printf '\x3c\x47\x80\x21\x00\x20\x77\xc5\xd1\xc3\x00\x00' >"$work/loop.bin"

# Runs a command and prints "cpu-seconds steps"; the steps come from its STEPS= on stderr.
measure() {
    /usr/bin/time -f 'TIME %U %S' "$@" >"$work/out" 2>"$work/err" || true
    local cpu steps
    cpu=$(awk '/^TIME/ {print $2 + $3}' "$work/err")
    steps=$(grep -aoh 'STEPS=[0-9]*' "$work/err" "$work/out" | tail -1 | cut -d= -f2)
    echo "$cpu ${steps:-0}"
}

# compare NAME EXPECTED-TEXT KESTRIN-COMMAND... -- REFERENCE-COMMAND...
compare() {
    local name=$1 expected=$2
    shift 2
    local kestrin=() reference=()
    while [ "$1" != -- ]; do kestrin+=("$1"); shift; done
    shift
    reference=("$@")
    local best_k=999999 best_r=999999 steps_k=0 steps_r=0
    for _ in $(seq "$rounds"); do
        read -r t s < <(measure "${kestrin[@]}")
        grep -aq "$expected" "$work/out" "$work/err" || { echo "$name: Kestrin did not print '$expected'" >&2; exit 1; }
        steps_k=$s
        best_k=$(awk -v a="$t" -v b="$best_k" 'BEGIN {print (a < b ? a : b)}')
        read -r t s < <(measure "${reference[@]}")
        steps_r=$s
        best_r=$(awk -v a="$t" -v b="$best_r" 'BEGIN {print (a < b ? a : b)}')
    done
    awk -v n="$name" -v tk="$best_k" -v sk="$steps_k" -v tr="$best_r" -v sr="$steps_r" 'BEGIN {
        rk = sk / (tk > 0 ? tk : 0.001); rr = sr / (tr > 0 ? tr : 0.001);
        printf "%-10s Kestrin %6.2f s %12d instr %7.1f M/s | reference %6.2f s %12d instr %7.1f M/s | ratio %.2f\n",
               n, tk, sk, rk / 1e6, tr, sr, rr / 1e6, rk / rr }'
}

echo "quiet engine vs reference 8080 core, best CPU time of $rounds alternating rounds"
compare loop "STEPS=$loop_steps" "$runner" --quiet --state --format bin --max-steps "$loop_steps" "$work/loop.bin" \
    -- "$work/reference" bin "$work/loop.bin" "$loop_steps"
if [ -f "$cpu_tests/CPUTEST.COM" ]; then
    compare CPUTEST "CPU TESTS OK" "$runner" --quiet --state --cpu intel8080 --cpm --max-steps 100000000000 \
        "$cpu_tests/CPUTEST.COM" -- "$work/reference" cpm "$cpu_tests/CPUTEST.COM"
else
    echo "CPUTEST: no $cpu_tests/CPUTEST.COM, skipped"
fi
if [ "${EXERCISER:-1}" != 0 ] && [ -f "$work/core/cpu_tests/8080EXM.COM" ]; then
    rounds=1 compare 8080EXM "Tests complete" "$runner" --quiet --state --cpu intel8080 --cpm \
        --max-steps 100000000000 "$work/core/cpu_tests/8080EXM.COM" -- "$work/reference" cpm \
        "$work/core/cpu_tests/8080EXM.COM"
fi
