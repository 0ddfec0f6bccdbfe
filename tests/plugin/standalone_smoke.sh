#!/usr/bin/env bash
# Starts the standalone application under a virtual display, with the default data folder (made
# into a temporary folder) and a home of its own, and checks that it stays up for ten seconds
# without showing an alert, with the editor in its main window.
#   standalone_smoke.sh STANDALONE_APP MAKE_DATA_TOOL
set -euo pipefail

seconds=10

# Second stage, inside the virtual display: the application, then a look at its windows.
if [[ "${1:-}" == "--inside" ]]; then
    app="$2"
    log="$3"
    "$app" > "$log" 2>&1 &
    pid=$!
    sleep "$seconds"
    if ! kill -0 "$pid" 2> /dev/null; then
        status=0
        wait "$pid" || status=$?
        echo "the application ended within $seconds s (status $status)"
        cat "$log"
        exit 1
    fi
    windows=$(xwininfo -root -tree)
    window=$(grep -m1 '"Q8M Electric Piano"' <<< "$windows" | awk '{print $1}' || true)
    # The product's editor fills the window: its dark main panel, not the generic parameter list.
    panel=0
    if [[ -n "$window" ]]; then
        panel=$(import -window "$window" txt:- 2> /dev/null | grep -ci '#1A1A1A' || true)
    fi
    kill -TERM "$pid"
    wait "$pid" || true
    if [[ -z "$window" ]]; then
        echo "no main window:"
        echo "$windows"
        exit 1
    fi
    if ((panel < 100000)); then
        echo "no editor in the main window: $panel pixels of its main panel's colour"
        exit 1
    fi
    if grep -q '"Error"' <<< "$windows"; then
        echo "an alert is shown:"
        echo "$windows"
        exit 1
    fi
    echo "up for $seconds s, no alert, the editor shown ($panel pixels of its main panel)"
    exit 0
fi

app="$1"
make_data="$2"
for bank in /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2; do
    if [[ ! -f "$bank" ]]; then
        echo "skipped: $bank is not installed"
        exit 77
    fi
done
for tool in xvfb-run xwininfo; do
    if ! command -v "$tool" > /dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home"
"$make_data" "$root/data" > /dev/null

export HOME="$root/home"
export Q8M_ELECTRIC_PIANO_DATA="$root/data"
xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$app" "$root/app.log"
