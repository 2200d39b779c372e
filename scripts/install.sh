#!/usr/bin/env bash
# Installs what the plug-in's build needs, builds the Release VST3 and installs
# it into ~/.vst3. The build has a directory of its own, build-release/, with
# neither tests nor benchmarks, so it needs none of their packages and leaves
# the test build's cache in build/ alone.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh plugin
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSORVEL_BUILD_TESTS=OFF -DSORVEL_BUILD_BENCHMARKS=OFF
cmake --build build-release --target ZV_Sorvel_VST3 -j "$(nproc)"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/ZV_Sorvel.vst3"
cp -R build-release/ZV_Sorvel_artefacts/Release/VST3/ZV_Sorvel.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/ZV_Sorvel.vst3"
