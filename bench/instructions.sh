#!/usr/bin/env bash
# Prints the instructions per stereo frame of the whole processor, counted by
# callgrind (repeatable whatever else the machine is doing):
#   bench/instructions.sh [build directory]
set -euo pipefail
build=${1:-build}
program="$build/bench/sorvel_processor_instructions"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

frames=$(valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
    --callgrind-out-file="$out/callgrind.out" "$program" 2>"$out/log" | awk '/^frames/ { print $2 }')
total=$(callgrind_annotate "$out/callgrind.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
echo "instructions per frame: $((total / frames)) ($total over $frames frames)"
if [ "${2:-}" = "--profile" ]; then
    callgrind_annotate --inclusive=no "$out/callgrind.out" 2>/dev/null | head -40
fi
