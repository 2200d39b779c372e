#!/usr/bin/env bash
# Prints the instructions per stereo frame of the whole processor, and of the
# plain reference engine as the baseline, at the first seed with every section
# on, then of the processor at seed 0 (the default settings), counted by
# callgrind (repeatable whatever else the machine is doing):
#   bench/instructions.sh [build directory] [--profile]
# --profile also prints the processor's most expensive functions.
set -euo pipefail
build=${1:-build}
program="$build/bench/sorvel_processor_instructions"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions per frame of one run: count <name> [program argument].
count() {
    local name=$1
    shift
    local frames total
    frames=$(valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
        --callgrind-out-file="$out/$name.out" "$program" "$@" 2>"$out/$name.log" | awk '/^frames/ { print $2 }')
    total=$(callgrind_annotate "$out/$name.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    printf '%-20s %6d instructions per frame (%d over %d frames)\n' "$name:" $((total / frames)) "$total" "$frames"
}

count processor
count "plain reference" --reference
count "processor, seed 0" --seed-0
if [ "${2:-}" = "--profile" ]; then
    callgrind_annotate --inclusive=no "$out/processor.out" 2>/dev/null | head -40
fi
