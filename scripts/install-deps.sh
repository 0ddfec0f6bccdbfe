#!/usr/bin/env bash
# Installs the Debian packages that are missing, and the editor's font from the npm registry.
# Usage: scripts/install-deps.sh [test|run]
#   test  everything scripts/test.sh needs: the build, the test suites, the sanitizer and fuzz
#         builds, the editor tests under a virtual display (the default)
#   run   what scripts/run.sh needs: the build of the deliverables and tools, the
#         General MIDI banks the default data folder is made from, and a virtual display for
#         a check without a screen
set -euo pipefail

mode=${1:-test}

# One package list for the build in both modes (the test build also needs the test and benchmark headers).
# fst-dev is the VST2 interface, dpf-source brings the CLAP headers.
build=(build-essential cmake pkg-config ninja-build
       nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
       juce-modules-source fst-dev dpf-source
       libcurl4-openssl-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
       libfreetype-dev libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
       libfontconfig1-dev libgl-dev)
banks=(timgm6mb-soundfont fluid-soundfont-gm)
display=(xvfb xauth x11-utils fonts-dejavu-core)
# FluidSynth for the side-by-side benchmark only; the engine does not use it.
bench=(libfluidsynth-dev)

case "$mode" in
    test) packages=("${build[@]}" "${banks[@]}" "${display[@]}" "${bench[@]}" clang clang-format libclang-rt-14-dev imagemagick) ;;
    run) packages=("${build[@]}" "${banks[@]}" "${display[@]}") ;;
    *)
        echo "usage: $0 [test|run]" >&2
        exit 2
        ;;
esac

# The npm client for the font; a Node.js installed from elsewhere may bring its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

# The editor's font (SIL OFL 1.1), pinned; resources/CMakeLists.txt looks for it here.
font_package=@expo-google-fonts/inter-tight
font_version=0.4.2
font_prefix=/usr/local/share/q8m-fonts
font_file=$font_prefix/node_modules/$font_package/600SemiBold/InterTight_600SemiBold.ttf

install_debian_packages()
{
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Run this command as root, or install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_font()
{
    [ -f "$font_file" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing font: $font_file" >&2
        echo "Run this command as root, or: sudo npm install --prefix $font_prefix $font_package@$font_version" >&2
        exit 1
    fi
    echo "Installing: $font_package@$font_version (npm)"
    npm install --prefix "$font_prefix" --no-audit --no-fund --no-save "$font_package@$font_version"
    [ -f "$font_file" ] || { echo "npm installed $font_package without $font_file" >&2; exit 1; }
}

install_debian_packages
install_font
