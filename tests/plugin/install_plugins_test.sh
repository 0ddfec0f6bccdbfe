#!/usr/bin/env bash
# The plug-in installation step against the plug-ins of this build, in a temporary HOME that
# already holds older copies: the bundle and the library land where the hosts look, replace
# the old copies and are named in the output; a CLAP plug-in is installed when one was built.
set -euo pipefail

script=$1
artefacts=$2
# "clap" when this build makes the CLAP plug-in: then it must be there and be installed.
expect_clap=${3:-}
name="Q8M Electric Piano"
root=$(mktemp -d)
trap 'rm -rf -- "$root"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

home="$root/home"
mkdir -p "$home/.vst3/$name.vst3/Contents/x86_64-linux" "$home/.lxvst"
echo old >"$home/.vst3/$name.vst3/Contents/x86_64-linux/stale.so"
echo old >"$home/.lxvst/$name.so"

output=$(HOME=$home bash "$script" "$artefacts")
echo "$output"

bundle="$home/.vst3/$name.vst3"
library="$bundle/Contents/x86_64-linux/$name.so"
[ -f "$library" ] || fail "no $library"
cmp -s "$library" "$artefacts/VST3/$name.vst3/Contents/x86_64-linux/$name.so" || fail "$library differs from the build"
[ ! -e "$bundle/Contents/x86_64-linux/stale.so" ] || fail "the older bundle was not replaced"
file -L "$library" | grep -q "ELF 64-bit LSB shared object" || fail "$library is no shared library"

vst2="$home/.lxvst/$name.so"
cmp -s "$vst2" "$artefacts/VST/$name.so" || fail "$vst2 is not the built VST2 plug-in"
file -L "$vst2" | grep -q "ELF 64-bit LSB shared object" || fail "$vst2 is no shared library"

grep -qxF "VST3: $bundle" <<<"$output" || fail "the output does not say where the VST3 plug-in went"
grep -qxF "VST2: $vst2" <<<"$output" || fail "the output does not say where the VST2 plug-in went"
if [ "$expect_clap" = clap ] && [ ! -f "$artefacts/CLAP/$name.clap" ]; then
    fail "the build has no CLAP plug-in $artefacts/CLAP/$name.clap"
fi
if [ -e "$artefacts/CLAP/$name.clap" ]; then
    cmp -s "$home/.clap/$name.clap" "$artefacts/CLAP/$name.clap" || fail "the CLAP plug-in was not installed"
    file -L "$home/.clap/$name.clap" | grep -q "ELF 64-bit LSB shared object" || fail "the CLAP plug-in is no shared library"
    grep -qxF "CLAP: $home/.clap/$name.clap" <<<"$output" || fail "the output does not say where the CLAP plug-in went"
else
    [ ! -e "$home/.clap" ] || fail "a CLAP folder was made without a CLAP plug-in"
    grep -q "^CLAP:" <<<"$output" && fail "a CLAP plug-in is reported without one"
fi

# A build that has a CLAP plug-in too (the other two linked from this build).
with_clap="$root/artefacts"
mkdir -p "$with_clap/VST3" "$with_clap/VST" "$with_clap/CLAP"
ln -s "$artefacts/VST3/$name.vst3" "$with_clap/VST3/$name.vst3"
ln -s "$artefacts/VST/$name.so" "$with_clap/VST/$name.so"
echo clap >"$with_clap/CLAP/$name.clap"
output=$(HOME=$home bash "$script" "$with_clap")
grep -qxF "CLAP: $home/.clap/$name.clap" <<<"$output" || fail "the output does not say where the CLAP plug-in went"
cmp -s "$home/.clap/$name.clap" "$with_clap/CLAP/$name.clap" || fail "the CLAP plug-in was not installed"

# Without the plug-ins the step fails and says so.
if HOME=$home bash "$script" "$root/nothing" 2>"$root/error"; then
    fail "an empty build folder was reported as installed"
fi
grep -q "no VST3 plug-in" "$root/error" || fail "no message for a missing VST3 plug-in"
echo "install-plugins.sh installed the plug-ins"
