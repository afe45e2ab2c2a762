#!/usr/bin/env bash
# Builds and starts the app. Without a display it starts under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh kavilo
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    exec xvfb-run -a build/kavilo "$@"
fi
exec build/kavilo "$@"
