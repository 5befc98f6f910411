#!/usr/bin/env bash
# The standalone app's whole-process CPU time on a virtual display, its
# window's editor at a given size, with no sound and with a 445 Hz tone
# from a JACK server on its dummy driver, over a fixed interval, as a share
# of one core: each thread's time on a processor as the scheduler counts it
# (/proc/PID/task/*/schedstat, in nanoseconds; utime and stime count whole
# clock ticks, charged to whichever thread a tick finds running, too coarse
# for a thread that runs 2 % of the time), for the whole process and for
# its message thread. A thread that ends within the interval is left out,
# and said.
#
# Usage: scripts/idle-cost.sh STANDALONE_APP JACK_TONE [SECONDS] [WIDTHxHEIGHT...]
# (JACK_TONE: build/tests/standalone/orvintal_jack_tone). Default 20 s at
# 640x400 and 1400x900. Starts and stops its own Xvfb and jackd.
set -euo pipefail

app=$1
tone=$2
seconds=${3:-20}
shift $(( $# < 3 ? $# : 3 ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(640x400 1400x900)

work=$(mktemp -d "${TMPDIR:-/tmp}/orvintal-cost-XXXXXX")
mkdir -p "$work/home"
export HOME=$work/home LANG=C.UTF-8
unset LC_ALL LC_MESSAGES
export JACK_DEFAULT_SERVER=orvintal-cost-$$ JACK_NO_AUDIO_RESERVATION=1

xvfbPid= jackPid= appPid=
stop() { [ -z "$1" ] || { kill "$1" 2> /dev/null || true; wait "$1" 2> /dev/null || true; }; }
cleanup() { stop "$appPid"; stop "$jackPid"; stop "$xvfbPid"; rm -rf "$work"; }
trap cleanup EXIT

source "$(dirname "$0")/lib/virtual-session.sh"
startXvfb 1920x1200x24
startJack

"$app" > "$work/app.log" 2>&1 &
appPid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$appPid" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
extraW=$(( WIDTH - 640 )) extraH=$(( HEIGHT - 400 ))
xdotool mousemove 2 2

# threadTimes: a line "thread-id nanoseconds" for each of the app's threads.
threadTimes()
{
    local stat
    for stat in "/proc/$appPid"/task/*/schedstat; do
        local id=${stat%/schedstat}
        echo "${id##*/} $(cut -d ' ' -f 1 "$stat" 2> /dev/null || echo gone)"
    done
}

# wakeUps: how often the message thread has slept and been woken: its
# voluntary context switches, a count the machine's load leaves alone.
wakeUps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$appPid/task/$appPid/status"; }

# share SECONDS: the app's CPU time over the next SECONDS, in % of a core:
# the whole process, and in brackets its message thread (window and timer)
# and that thread's wake-ups per second.
share()
{
    local wokeBefore wokeAfter
    threadTimes > "$work/before"
    wokeBefore=$(wakeUps)
    sleep "$1"
    threadTimes > "$work/after"
    wokeAfter=$(wakeUps)
    # Threads in both lists by their time since; a new one by all of its
    # time; one that ended is counted.
    awk -v main="$appPid" -v s="$1" -v w=$(( wokeAfter - wokeBefore )) '
        FNR == NR { if ($2 != "gone") before[$1] = $2; next }
        $2 == "gone" { next }
        { spent = $2 - ($1 in before ? before[$1] : 0); whole += spent; if ($1 == main) mainSpent = spent; seen[$1] = 1 }
        END {
            for (id in before) if (! (id in seen)) ended++
            printf "%.2f (message thread %.2f, %.0f wake-ups/s%s)", 100 * whole / 1e9 / s, 100 * mainSpent / 1e9 / s,
                w / s, ended ? ", " ended " thread(s) ended, left out" : ""
        }' "$work/before" "$work/after"
}

for size in "${sizes[@]}"; do
    w=${size%x*} h=${size#*x}
    xdotool windowsize "$window" $(( w + extraW )) $(( h + extraH ))
    # The resize settles, and the last tone leaves the ten-second history.
    sleep 12
    silent=$(share "$seconds")
    "$tone" ORVINTAL 445 $(( seconds + 4 )) > "$work/tone.log" &
    tonePid=$!
    sleep 2
    withTone=$(share "$seconds")
    wait "$tonePid"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "editor ${size} (window ${WIDTH}x${HEIGHT}): no sound ${silent} %, 445 Hz tone ${withTone} % of a core over ${seconds} s"
done
