#!/usr/bin/env bash
# Cost per commit (time, bytes written, flushes) of this tree beside an earlier version of the
# store, both measured in this one run: `scripts/bench-commit.sh <git ref before> [<rounds>] [<thoughts>]`
# (the workspace holds 1,000 thoughts unless told more).
# The earlier version is built from `git archive` of the ref in a scratch folder (kept between runs).
set -euo pipefail
cd "$(dirname "$0")/.."
before="${1:?Usage: scripts/bench-commit.sh <git ref before> [<rounds>], e.g. the commit before crash-safe saves}"
rounds="${2:-60}"
thoughts="${3:-1000}"
scratch="${KAVILO_BENCH_SCRATCH:-${TMPDIR:-/tmp}/kavilo-bench-before}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target commit_bench >/dev/null

commit="$(git rev-parse "$before")"
if [[ "$(cat "$scratch/.commit" 2>/dev/null || true)" != "$commit" ]]; then
  rm -rf "$scratch" && mkdir -p "$scratch"
  git archive "$commit" | tar -x -C "$scratch"
  echo "$commit" >"$scratch/.commit"
fi
# The benchmark itself is this tree's, so both sides run the same batches.
cp bench/commit_bench.cpp "$scratch/bench/commit_bench.cpp"
grep -q commit_bench "$scratch/bench/CMakeLists.txt" || cat >>"$scratch/bench/CMakeLists.txt" <<'CMAKE'

add_executable(commit_bench commit_bench.cpp)
target_compile_options(commit_bench PRIVATE ${KAVILO_WARNINGS})
target_link_libraries(commit_bench PRIVATE kavilo_core)
CMAKE
cmake -S "$scratch" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$scratch/build" -j"$(nproc)" --target commit_bench >/dev/null

# Run in the repository's build folder, on the disk the workspace would be on (not a tmpfs), the
# two versions taking turns.
after="$PWD/build/bench/commit_bench"
for round in 1 2; do
  (cd build && "$scratch/build/bench/commit_bench" before "$rounds" "$thoughts" && "$after" after "$rounds" "$thoughts")
done
