#!/usr/bin/env bash
# Opens the built LV2 in jalv.gtk3 on a virtual display, under a JACK server
# on its dummy driver, resizes jalv's window as a user would (inwards past the
# smallest size, then past the largest) and prints, after each step, the
# window's size, the size hints jalv gives it and the plug-in window's size,
# keeping a screenshot of each step. With no window manager nothing enforces
# the hints: what jalv learnt from the plug-in shows in them and in how it
# places the plug-in's window.
#
# Usage: scripts/jalv-sizes.sh LV2_FOLDER SCREENSHOT_FOLDER [URI]
# (LV2_FOLDER: build/Orvintal_artefacts/Release/LV2). Needs jalv, Xvfb,
# jackd, xdotool, xprop, xwininfo and ImageMagick (scripts/setup.sh).
set -euo pipefail

export LV2_PATH=$(realpath "$1")
shots=$2
source "$(dirname "$0")/lib/virtual-session.sh"
uri=${3:-$(lv2Uri)}
mkdir -p "$shots"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvintal-jalv-XXXXXX")
export HOME=$work LANG=C.UTF-8 JACK_DEFAULT_SERVER=orvintal-jalv-$$ JACK_NO_AUDIO_RESERVATION=1

xvfbPid= jackPid= jalvPid=
stop() { [ -z "$1" ] || { kill "$1" 2> /dev/null || true; wait "$1" 2> /dev/null || true; }; }
cleanup() { stop "$jalvPid"; stop "$jackPid"; stop "$xvfbPid"; rm -rf "$work"; }
trap cleanup EXIT

startXvfb 1920x1200x24
startJack

jalv.gtk3 "$uri" > "$work/jalv.log" 2>&1 &
jalvPid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$jalvPid" || true)
window=${window%%$'\n'*}
[ -n "$window" ] || { echo "no jalv window: $(tail -n 3 "$work/jalv.log")" >&2; exit 1; }
sleep 3

report()
{
    local name=$1 hints plugin
    hints=$(xprop -id "$window" WM_NORMAL_HINTS | grep -E "minimum|maximum|base" | sed 's/^\s*//' | paste -sd ';' -)
    # The last, deepest window of more than a pixel under jalv's is the
    # plug-in's own.
    plugin=$(xwininfo -id "$window" -tree | grep -oE ' [0-9]+x[0-9]+\+[-0-9]+\+[-0-9]+' | grep -v ' 1x1+' | tail -n 1)
    echo "$name: jalv's window $(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'), hints: $hints; the plug-in's window $plugin"
    import -window root -crop 1600x1100+0+0 "$shots/jalv-$name.png"
}

report opened
for size in 600x420 540x380 500x300 1500x1000; do
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    sleep 2
    report "$size"
done
