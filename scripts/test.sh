#!/usr/bin/env bash
# Installs what the build needs, builds everything (plug-in, tests, benchmarks)
# and runs the whole test suite on a virtual display; then runs the checked
# builds, each in a build directory of its own:
#   build-portable/  the dsp. and plugin. suites, golden render and reference
#                    comparison included, with the portable body of the
#                    vector lane type compiled, as other CPUs compile it
#   build-asan/      the whole suite under AddressSanitizer (leaks included)
#                    and UndefinedBehaviorSanitizer
#   build-tsan/      the audio and message threads together under
#                    ThreadSanitizer
#   build-fuzz/      the state reader's fuzzer (clang, libFuzzer), for a minute
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
step() { printf '\n== %s (%d s in)\n' "$*" "$SECONDS"; }
configure() { cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"; }
run_tests() { scripts/with-display.sh ctest --output-on-failure --no-tests=error -j "$jobs" "$@"; }

# A sanitizer report fails the program that made it; these make the report
# say where.
export UBSAN_OPTIONS=print_stacktrace=1
export TSAN_OPTIONS=second_deadlock_stack=1

step "dependencies"
scripts/deps.sh

step "release build and the whole suite"
configure -B build
cmake --build build -j "$jobs"
run_tests --test-dir build

step "portable DSP branches: the dsp. and plugin. suites"
configure -B build-portable -DSORVEL_PORTABLE_DSP=ON -DSORVEL_BUILD_BENCHMARKS=OFF
cmake --build build-portable -j "$jobs" --target sorvel_dsp_tests sorvel_plugin_tests
run_tests --test-dir build-portable -R '^(dsp|plugin)\.'

step "address and undefined-behaviour sanitizers: the whole suite"
configure -B build-asan -DSORVEL_SANITIZERS=address,undefined -DSORVEL_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
run_tests --test-dir build-asan

step "thread sanitizer: audio thread beside the message thread"
configure -B build-tsan -DSORVEL_SANITIZERS=thread -DSORVEL_BUILD_BENCHMARKS=OFF
cmake --build build-tsan -j "$jobs" --target sorvel_thread_tests
run_tests --test-dir build-tsan -R '^threads\.'

step "state reader fuzzing"
configure -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSORVEL_SANITIZERS=address,undefined -DSORVEL_BUILD_FUZZERS=ON -DSORVEL_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz -j "$jobs" --target sorvel_state_reader_fuzzer
run_tests --test-dir build-fuzz -R '^fuzz\.'
