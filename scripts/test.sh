#!/usr/bin/env bash
# Builds everything and runs every check and test. Stops at the first failing step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Each step says how long the run has taken so far, to see where the time goes.
step() { printf '\n== %s (at %dm%02ds)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

step "Page: type-check, lint, format"
npx tsc --noEmit -p tsconfig.json
npx eslint --max-warnings 0 ui tests scripts
npx prettier --check ui tests scripts >/dev/null || { npx prettier --check ui tests scripts; exit 1; }

step "Page: unit tests"
npx vitest run --project unit

step "Build"
scripts/build.sh
cmake --build build --target format-check

# The Windows cross-build runs in the background at a low priority from here to the end of the
# fuzz step, whose minute of fuzzing yields the cores to it. Its packages are installed first, in
# the foreground, so that no two apt runs overlap.
scripts/test-windows.sh install
windows_log=build/windows-build.log
scripts/test-windows.sh build >"$windows_log" 2>&1 &
windows_build=$!
trap 'kill "$windows_build" 2>/dev/null || true' EXIT

step "Host tests"
xvfb-run -a ctest --test-dir build --output-on-failure -j2

step "Fuzz targets, side by side for a minute over their corpora"
scripts/fuzz.sh 60

step "Windows: cross-build, then the host tests under Wine"
if ! wait "$windows_build"; then
    tail -n 40 "$windows_log"
    echo "The Windows build failed (whole log: $windows_log)." >&2
    exit 1
fi
scripts/test-windows.sh run

step "Page against the host"
if compgen -G 'tests/integration/*.test.ts' >/dev/null; then npx vitest run --project integration; fi

step "Browser tests"
if compgen -G 'tests/browser/*.test.ts' >/dev/null; then npx vitest run --project browser; fi

step "Desktop tests"
xvfb-run -a npx vitest run --project desktop

echo
echo "All checks passed in $((SECONDS / 60))m$((SECONDS % 60))s."
