#!/usr/bin/env bash
# Installs the built plug-ins for the user whose HOME this runs under, where Linux hosts look
# for them without being told: the VST3 bundle in ~/.vst3, the VST2 library in ~/.lxvst (Ardour
# searches ~/.lxvst by default and ~/.vst only when LXVST_PATH names it) and, once it is built,
# the CLAP plug-in in ~/.clap. An older copy is replaced. Prints where each one went.
set -euo pipefail

usage() {
    cat <<'USAGE'
usage: scripts/install-plugins.sh ARTEFACTS
  ARTEFACTS  the plug-in target's artefact folder of one build configuration, e.g.
             build/release/targets/Q8MElectricPiano_artefacts/Release (it holds VST3/ and VST/,
             and CLAP/ once that format is built)
USAGE
}

if [ $# -ne 1 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
    usage
    [ $# -eq 1 ] && exit 0
    exit 2
fi
artefacts=$1
name="Q8M Electric Piano"

if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ]; then
    echo "install-plugins.sh: HOME is not a folder: '${HOME:-}'" >&2
    exit 1
fi

# Copies SOURCE (file or bundle folder) to FOLDER/its name, replacing what was there.
install_one() {
    local label=$1 source=$2 folder=$3
    local target
    target="$folder/$(basename -- "$source")"
    mkdir -p -- "$folder"
    # Copied beside the old one first, so that a failed copy leaves the old one in place.
    rm -rf -- "$target.new"
    cp -RL -- "$source" "$target.new"
    rm -rf -- "$target"
    mv -- "$target.new" "$target"
    echo "$label: $target"
}

vst3="$artefacts/VST3/$name.vst3"
vst2="$artefacts/VST/$name.so"
clap="$artefacts/CLAP/$name.clap"

if ! compgen -G "$vst3/Contents/x86_64-linux/*.so" >/dev/null; then
    echo "install-plugins.sh: no VST3 plug-in in $vst3 (build the target Q8MElectricPiano_VST3)." >&2
    exit 1
fi
if [ ! -f "$vst2" ]; then
    echo "install-plugins.sh: no VST2 plug-in $vst2 (build the target Q8MElectricPiano_VST)." >&2
    exit 1
fi

install_one VST3 "$vst3" "$HOME/.vst3"
install_one VST2 "$vst2" "$HOME/.lxvst"
if [ -e "$clap" ]; then
    install_one CLAP "$clap" "$HOME/.clap"
fi
