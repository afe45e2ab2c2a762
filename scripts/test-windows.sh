#!/usr/bin/env bash
# Cross-compiles the host for Windows (mingw-w64) and runs its tests under Wine: kavilo.exe (the
# invoke mode; the WebView2 window is not built here) and windows_tests.exe, the host tests that
# need no window plus the Windows layer's own. Installs the cross-compiler and Wine when missing.
# Set KAVILO_SKIP_WINDOWS=1 on a machine that cannot run Wine: the step then says so and passes.
#
# Usage: scripts/test-windows.sh [install|build|run|all] [gtest arguments for run]
#   install  the packages only (apt; the test command does this in the foreground, so that no
#            other apt run overlaps it)
#   build    install, configure, build, and make the Wine prefix (the test command runs this in
#            the background while the host tests and the fuzz targets run)
#   run      the tests under Wine, from a finished build
#   all      (default) all of the above
set -euo pipefail
cd "$(dirname "$0")/.."

phase=all
case ${1:-} in install | build | run | all) phase=$1 && shift ;; esac

if [[ ${KAVILO_SKIP_WINDOWS:-} == 1 ]]; then
    echo "Windows build and tests skipped (KAVILO_SKIP_WINDOWS=1)."
    exit 0
fi

packages=(g++-mingw-w64-x86-64-posix wine64 googletest nlohmann-json3-dev cmake)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then missing+=("$p"); fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian's wine64 package puts the loader outside PATH unless the wine package is there too.
wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
if [[ ! -x $wine ]]; then
    echo "Wine is not available: cannot run the Windows tests." >&2
    exit 1
fi

[[ $phase == install ]] && exit 0

build=build-windows
export WINEPREFIX=${KAVILO_WINEPREFIX:-$PWD/$build/wine-prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

if [[ $phase != run ]]; then
    # Without optimisation or debug information: this build exists to run the tests, and mingw is
    # slow to optimise and to write and link debug information. Niced, so that it takes the CPU
    # only when the test command's other steps leave it.
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" >/dev/null
    nice -n 10 cmake --build "$build" -j"$(nproc)" --target kavilo windows_tests

    # A Wine prefix of our own, so nothing of the user's ~/.wine is touched; made once (about half
    # a minute), quiet afterwards.
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        echo "Making the Wine prefix in $WINEPREFIX"
        "$wine" wineboot --init >/dev/null 2>&1 || true
        "$wineserver" -w || true
    fi
fi
[[ $phase == build ]] && exit 0

# From the build folder: the tests find kavilo.exe beside themselves, and Linux paths (the URL
# test data) resolve on Wine's Z: drive. Each test has its own time limit inside the test program
# (KAVILO_TEST_TIME_LIMIT seconds); the run as a whole has this one, so nothing hangs the caller.
cd "$build"
status=0
timeout --kill-after=15 "${KAVILO_WINDOWS_TEST_TIMEOUT:-1800}" nice "$wine" windows_tests.exe --gtest_brief=1 "$@" ||
    status=$?
"$wineserver" -k 2>/dev/null || true
if ((status == 124 || status == 137)); then
    echo "The Windows tests did not finish in time." >&2
fi
exit "$status"
