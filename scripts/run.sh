#!/usr/bin/env bash
# Installs what is missing, builds the standalone application and the plug-ins, installs the
# plug-ins for the user, makes the default data folder from Debian's General MIDI banks and
# starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
usage: scripts/run.sh [--force] [--headless [SECONDS]]
  Run it as root on Debian 12: it installs the missing packages, builds the standalone
  application and the VST3, VST2 and CLAP plug-ins in build/release, installs the plug-ins in
  ~/.vst3, ~/.lxvst and ~/.clap (of the user who ran sudo, if any), makes the data folder and
  starts the application.
  --force               rebuild the data folder even when it is complete
  --headless [SECONDS]  start the application on a virtual display (xvfb-run) instead of
                        the screen, stop it after SECONDS (default 10) and report whether it
                        was still running: a check for machines without a display
The data folder is "/opt/Corvane/Q8M Electric Piano", or the folder that the environment
variable Q8M_ELECTRIC_PIANO_DATA names (the application then reads it from there too).
USAGE
}

force=()
headless=0
headless_seconds=10
while [ $# -gt 0 ]; do
    case "$1" in
        --force) force=(--force) ;;
        --headless)
            headless=1
            if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then
                headless_seconds=$2
                shift
            fi
            ;;
        -h | --help)
            usage
            exit 0
            ;;
        *)
            echo "run.sh: unknown argument $1" >&2
            usage >&2
            exit 2
            ;;
    esac
    shift
done

app_target=Q8MElectricPiano_Standalone
app_name="Q8M Electric Piano"
build_dir=build/release
data_dir=${Q8M_ELECTRIC_PIANO_DATA:-/opt/Corvane/Q8M Electric Piano}
if [ -n "${Q8M_ELECTRIC_PIANO_DATA:-}" ]; then
    # The application takes only an absolute path from the variable.
    data_dir=$(realpath -m -- "$data_dir")
    export Q8M_ELECTRIC_PIANO_DATA=$data_dir
fi

if [ $headless -eq 0 ] && [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no display: \$DISPLAY is not set, so the application has no screen to open its window on." >&2
    echo "        Start this command from a desktop session (or with ssh -X), or check the application" >&2
    echo "        without a screen:  bash scripts/run.sh --headless" >&2
    exit 1
fi

bash scripts/install-deps.sh run

# The deliverables as a user gets them: optimised, without debug information, without the
# test suites and benchmarks (scripts/test.sh builds those, with debug information, in build/test).
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
echo "== Release build"
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DQ8M_BUILD_TESTS=OFF -DQ8M_BUILD_BENCH=OFF
targets=$(cmake --build "$build_dir" --target help)
if ! grep -q "$app_target" <<<"$targets"; then
    echo "run.sh: the build has no target $app_target (targets/CMakeLists.txt adds it)." >&2
    exit 1
fi
plugin_targets=(Q8MElectricPiano_VST3 Q8MElectricPiano_VST)
grep -q Q8MElectricPiano_CLAP <<<"$targets" && plugin_targets+=(Q8MElectricPiano_CLAP)
cmake --build "$build_dir" --parallel "$(nproc)" --target "$app_target" "${plugin_targets[@]}" q8m-make-data

# The plug-ins go to the per-user folders of whoever asked for them: under sudo, the calling user.
plugin_user=$(id -un)
if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    plugin_user=$SUDO_USER
fi
plugin_home=$(getent passwd "$plugin_user" | cut -d: -f6)
echo "== Plug-ins for $plugin_user"
installed=$(HOME=$plugin_home bash scripts/install-plugins.sh "$build_dir/targets/Q8MElectricPiano_artefacts/Release")
echo "$installed"
if [ "$plugin_user" != "$(id -un)" ]; then
    while IFS= read -r line; do
        path=${line#*: }
        chown "$plugin_user": "$(dirname -- "$path")"
        chown -R "$plugin_user": "$path"
    done <<<"$installed"
fi

echo "== Data folder: $data_dir"
if ! "$build_dir/tools/q8m-make-data" --check "$data_dir" >/dev/null 2>&1 || [ ${#force[@]} -gt 0 ]; then
    parent=$data_dir
    while [ ! -e "$parent" ]; do parent=$(dirname -- "$parent"); done
    if [ ! -w "$parent" ]; then
        echo "run.sh: cannot write $data_dir. Run this command as root, or set Q8M_ELECTRIC_PIANO_DATA" >&2
        echo "        to a folder of your own." >&2
        exit 1
    fi
fi
"$build_dir/tools/q8m-make-data" "${force[@]}" "$data_dir"

app=$(find "$build_dir" -type f -perm -u+x -path "*/Standalone/$app_name" -print -quit)
if [ -z "$app" ]; then
    echo "run.sh: the build made no $app_name program in $build_dir." >&2
    exit 1
fi

if [ $headless -eq 1 ]; then
    echo "== Starting $app on a virtual display for $headless_seconds s"
    status=0
    xvfb-run -a -s "-screen 0 1280x800x24" timeout "$headless_seconds" "$app" || status=$?
    # timeout answers 124 when it had to stop the program: it was still running.
    if [ $status -eq 124 ]; then
        echo "run.sh: $app_name started and was still running after $headless_seconds s."
        exit 0
    fi
    echo "run.sh: $app_name ended by itself within $headless_seconds s, with status $status." >&2
    exit 1
fi

echo "== Starting $app"
exec "$app"
