#!/usr/bin/env bash
# Installs what the build needs, builds the Release VST3 and installs it into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target ZV_Sorvel_VST3 -j "$(nproc)"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/ZV_Sorvel.vst3"
cp -R build/ZV_Sorvel_artefacts/Release/VST3/ZV_Sorvel.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/ZV_Sorvel.vst3"
