#!/usr/bin/env bash
# Builds everything and prints the benchmark figures: the host's workspace listing, the page's
# model, links, persistence and graph benchmarks, and the bridge as the desktop page sees it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null

echo "# host: workspace listing"
build/bench/workspace_bench
npm run --silent bench
echo
echo "# desktop: read_workspace through the bridge"
xvfb-run -a npx tsx scripts/bench-desktop/bridge.ts
