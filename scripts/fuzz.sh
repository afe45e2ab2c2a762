#!/usr/bin/env bash
# Builds the fuzz targets (clang-14, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for the given number of seconds, starting from its seed corpus in
# fuzz/corpus/<target>. New inputs go to build-fuzz/corpus/<target>, findings to
# build-fuzz/findings/. Usage: scripts/fuzz.sh <seconds> [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh <seconds> [target ...]}
shift
targets=("$@")
((${#targets[@]})) || targets=(fuzz_bridge fuzz_workspace_path fuzz_commit_batch)

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DKAVILO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build_args=()
for target in "${targets[@]}"; do build_args+=(--target "$target"); done
cmake --build build-fuzz -j"$(nproc)" "${build_args[@]}" >/dev/null

mkdir -p build-fuzz/findings
# The targets run side by side: the wall time is one target's, whatever the machine's cores. At the
# lowest priority: a run lasts its seconds whatever CPU it gets, so the test command's Windows
# build, running beside it, takes the cores first.
pids=()
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    mkdir -p "$corpus"
    # Leaks are not findings here: the targets keep their fixtures for the whole run on purpose.
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        nice -n 19 "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="build-fuzz/findings/$target-" -print_final_stats=1 \
        "$corpus" "fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log=build-fuzz/$target.log
    if ! wait "${pids[$i]}"; then
        echo "$target: FINDING (see $log and build-fuzz/findings/)"
        tail -n 30 "$log"
        status=1
        continue
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "$target: $runs executions in ${seconds}s, no findings"
done
exit $status
