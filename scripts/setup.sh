#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, skipping what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake pkg-config git
    libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
    nlohmann-json3-dev libcurl4-openssl-dev libidn2-dev libssl-dev
    libgtest-dev googletest clang-format
    clang-14 libfuzzer-14-dev
    nodejs npm
    xvfb xauth webkit2gtk-driver
    # The icons are rendered from the SVG logo; the install test validates the desktop files;
    # the single-instance test runs its own session bus; the start-up benchmark watches for the
    # window with xev; the desktop tests press the host's own shortcuts through X (xdotool).
    librsvg2-common desktop-file-utils appstream dbus x11-utils xdotool
    chromium e2fsprogs
    # The desktop scale benchmark times `rg` over the workspace as its reference.
    ripgrep
    # The backup archive is checked with the unzip people use to open it.
    unzip
    # WebKitGTK's MediaRecorder needs an AAC encoder (voaacenc) from here to record audio at all.
    gstreamer1.0-plugins-bad
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
# The machine may bring its own Node.js; only install Debian's when there is none.
if command -v node >/dev/null && command -v npm >/dev/null; then
    filtered=()
    for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
    missing=("${filtered[@]+"${filtered[@]}"}")
fi
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Vite and Vitest need Node.js 20.19 or newer; Debian 12's own package is older.
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
    echo "Node.js 20.19 or newer is required (found $(node --version))." >&2
    exit 1
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.kavilo-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f $stamp || $(cat "$stamp") != "$want" ]]; then
    npm ci --no-audit --no-fund
    echo "$want" >"$stamp"
fi
