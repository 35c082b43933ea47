#!/usr/bin/env bash
# Builds the plug-in and the tovik tool (Release) and renders a synthesised
# test signal through Tovik.clap at a few settings into out/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_TESTS=OFF -DTOVIK_BUILD_BENCH=OFF >/dev/null
cmake --build build-demo --target tovik tovik_clap -j "$(nproc)"
# out/ is this script's own: a demo folder written before tovik marked its demo folders is
# taken as the earlier demo it is, so the main job runs again as it did.
if [ -d out/demo ] && [ ! -e out/demo/.tovik-demo ]; then touch out/demo/.tovik-demo; fi
./build-demo/tovik demo out/demo
