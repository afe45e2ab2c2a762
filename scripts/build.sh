#!/usr/bin/env bash
# Builds the page and the host (incremental); arguments name CMake targets (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
npx vite build --logLevel warn
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j"$(nproc)" "${targets[@]+"${targets[@]}"}"
