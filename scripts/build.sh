#!/usr/bin/env bash
# Builds the page and the host (incremental).
set -euo pipefail
cd "$(dirname "$0")/.."
npx vite build --logLevel warn
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
