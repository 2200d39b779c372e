#!/usr/bin/env bash
# Installs the Debian packages a build needs, when any is missing:
#   scripts/deps.sh          everything scripts/test.sh builds and runs
#   scripts/deps.sh plugin   the plug-in alone, as scripts/install.sh builds it
set -euo pipefail

mode=${1:-all}
case "$mode" in
    all | plugin) ;;
    *)
        echo "usage: scripts/deps.sh [plugin]" >&2
        exit 2
        ;;
esac

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
)
if [ "$mode" = all ]; then
    packages+=(
        libgtest-dev libbenchmark-dev
        valgrind # callgrind.h, compiled into the instruction counter that bench/instructions.sh runs
        xvfb xauth openbox
        clang libclang-rt-14-dev # the state reader's fuzzer: clang with libFuzzer and its sanitizers
    )
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
