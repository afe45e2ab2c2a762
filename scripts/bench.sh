#!/usr/bin/env bash
# Builds everything and prints the benchmark figures: the host's workspace listing, the page's
# model, links, persistence, graph and builder benchmarks, the bridge as the desktop page sees it,
# a builder round, the journal, calendar and tasks on a large workspace, start-up in the desktop
# app, and the person's actions in the desktop app on workspaces of 1,000 to 30,000 thoughts.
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
echo
echo "# desktop: one builder round over 10,000 thoughts"
xvfb-run -a npx tsx scripts/bench-desktop/builder.ts
echo
echo "# desktop: journal, calendar and tasks (3,000 days each, 10,000 thoughts)"
xvfb-run -a npx tsx scripts/bench-desktop/planner.ts
echo
echo "# desktop: start-up on an empty workspace"
xvfb-run -a npx tsx scripts/bench-desktop/startup.ts
echo
echo "# desktop: large workspaces (1,000, 10,000 and 30,000 thoughts)"
xvfb-run -a npx tsx scripts/bench-desktop/scale.ts
