#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the default data folder need.
# Usage: scripts/install-deps.sh [test|run]
set -euo pipefail

mode=${1:-test}
packages=(build-essential cmake pkg-config ninja-build clang libclang-rt-14-dev
          nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
          juce-modules-source fst-dev
          libcurl4-openssl-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
          libfreetype-dev libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
          libfontconfig1-dev libgl-dev
          timgm6mb-soundfont fluid-soundfont-gm
          xvfb xauth imagemagick)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Run this command as root, or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
