#!/usr/bin/env bash
# Builds everything and runs every check and test. Stops at the first failing step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

step() { printf '\n== %s\n' "$*"; }

step "Page: type-check, lint, format"
npx tsc --noEmit -p tsconfig.json
npx eslint --max-warnings 0 ui tests scripts
npx prettier --check ui tests scripts >/dev/null || { npx prettier --check ui tests scripts; exit 1; }

step "Page: unit tests"
npx vitest run --project unit

step "Build"
scripts/build.sh
cmake --build build --target format-check

step "Host tests"
xvfb-run -a ctest --test-dir build --output-on-failure -j2

step "Fuzz targets, a minute each over their corpus"
scripts/fuzz.sh 60

step "Page against the host"
if compgen -G 'tests/integration/*.test.ts' >/dev/null; then npx vitest run --project integration; fi

step "Browser tests"
if compgen -G 'tests/browser/*.test.ts' >/dev/null; then npx vitest run --project browser; fi

step "Desktop tests"
xvfb-run -a npx vitest run --project desktop

echo
echo "All checks passed."
