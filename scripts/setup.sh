#!/usr/bin/env bash
# Installs what the build needs on Debian 12, then configures, builds and
# installs the plug-in into ~/.vst3. Safe to run again: every step is skipped
# or quick when it has nothing to do.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"

apt_packages=(
    build-essential cmake pkg-config git
    juce-modules-source
    libasound2-dev libcurl4-gnutls-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxtst-dev
    libgl-dev libjpeg-dev libpng-dev
    googletest libgtest-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth
)

# The fonts come from npm; use the machine's Node.js when it has one.
command -v npm > /dev/null 2>&1 || apt_packages+=(nodejs npm)

missing=()
for p in "${apt_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi

# The embedded fonts come from pinned npm packages.
"$here/scripts/fetch-fonts.sh"

cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build_dir" --target MurraStallout_VST3 -j "$jobs"

echo "setup: installed $HOME/.vst3/Murra Stallout.vst3"
