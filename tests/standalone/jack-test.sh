#!/usr/bin/env bash
# Starts the built standalone app on a virtual display with a JACK server on
# its dummy driver, as a musician would start it under JACK: nothing is
# clicked before the tone plays. The app's answer is read back from
# screenshots of its window.
#
#   live: a 445 Hz tone shows A4 at +19.6 ct (A4 = 440 Hz): the needle where
#         +19.6 ct lies, sand (stable but off pitch), the status dot
#         turquoise; the output stays silent until the monitor switch is
#         turned on, and the switch is remembered.
#   late: the JACK server starts 3 s after the app, which found no device
#         then: the app opens its input once the server answers, and the
#         tone shows as in live.
#   remembered: as late, but the user chose the tone client as the input
#         once (in the settings file): with the server up, the app opens
#         no other device while that one is absent, and opens it, and shows
#         the tone, once it appears.
#   hold: after 3 s of the tone and 15 s of silence (the history has
#         scrolled past the held-note look-back) the display shows exactly
#         the picture it held 1 s after the tone stopped, the needle dimmed
#         at +19.6 ct.
#
# Usage: jack-test.sh STANDALONE_APP JACK_TONE SCREENSHOT_FOLDER live|late|remembered|hold
# Starts and stops its own Xvfb and jackd; needs xdotool and ImageMagick.
# Exits with 77 (skipped) when jackd is not installed.
set -euo pipefail

app=$1
tone=$2
shots=$3
mode=$4

if ! command -v jackd > /dev/null; then
    echo "SKIPPED: jackd not found; scripts/setup.sh installs it (Debian's jackd2)"
    exit 77
fi

for tool in Xvfb xdotool import convert compare jack_wait jack_lsp; do
    command -v "$tool" > /dev/null || { echo "$tool not found: run scripts/setup.sh" >&2; exit 1; }
done

source "$(dirname "$0")/../support/app-window.sh"
source "$(dirname "$0")/../../scripts/lib/virtual-session.sh"

# On a failure, also the JACK server's clients and connections as they are
# then, and the screen.
eval "appWindowFail() $(declare -f fail | tail -n +2)"
fail()
{
    jack_lsp -c > "$work/ports.log" 2>&1 || true
    import -window root "$shots/at-failure.png" 2> /dev/null || true
    appWindowFail "$@"
}

# A JACK server of this test's own.
export JACK_DEFAULT_SERVER=orvintal-test-$$
export JACK_NO_AUDIO_RESERVATION=1

xvfbPid= jackPid=
atExit 'stopProcess "$xvfbPid"'
atExit 'stopProcess "$jackPid"'

startXvfb 1280x1024x24 || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
case $mode in
    late | remembered) ;;
    *) startJack || fail "jackd did not start: $(tail -n 3 "$work/jackd.log")" ;;
esac

# The user once chose the tone client itself as the input (it has an output
# port, so JACK offers it as an input device), and the server's output.
if [ "$mode" = remembered ]; then
    mkdir -p "$HOME/.config"
    cat > "$HOME/.config/ORVINTAL.settings" << 'END'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioDevice">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="orvintal-tone"/>
  </VALUE>
</PROPERTIES>
END
fi

"$app" > "$work/app.log" 2>&1 &
appPid=$!
findEditor

# The server comes up after the app has looked for devices and found none.
if [ "$mode" = late ] || [ "$mode" = remembered ]; then
    sleep 3
    startJack || fail "jackd did not start: $(tail -n 3 "$work/jackd.log")"
fi

# The remembered input is not there yet: the app keeps looking for it and
# opens nothing else, though the server's own "system" is there.
if [ "$mode" = remembered ]; then
    sleep 3
    ! jack_lsp 2> /dev/null | grep -q '^ORVINTAL:' || fail "the app opened another device: $(jack_lsp -c 2>&1)"
fi

# The meter of the 640 x 400 layout: centre x 438, 172 px per 50 ct, its
# needle crossing row 125 clear of the ticks; the status dot at (313, 189),
# 8 px; the display panel (12, 58, 616, 159).
meterCentre=438 halfWidth=172 needleRow=125
display=(12 58 616 159)
sand=D9C9A3 turquoise=3CC8B4 dim=82908F dotOff=596161

# needleCents SHOT COLOUR: where the needle of that colour crosses the meter,
# in cents to one decimal, or nothing when no pixel has that colour.
needleCents()
{
    convert "$shots/$1.png" -crop "$(( 2 * halfWidth ))x1+$(( ex + meterCentre - halfWidth ))+$(( ey + needleRow ))" \
        +repage txt:- \
        | awk -v colour="#$2" -v half="$halfWidth" \
            '$3 == colour { split ($1, p, ","); sum += p[1]; n++ }
             END { if (n > 0) printf "%.1f\n", ((sum / n + 0.5) - half) / half * 50 }'
}

# near VALUE EXPECTED TOLERANCE
near() { awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { exit !(v != "" && v - e <= t && e - v <= t) }'; }

crop()
{
    convert "$shots/$1.png" -crop "${display[2]}x${display[3]}+$(( ex + display[0] ))+$(( ey + display[1] ))" \
        +repage "$work/$1-display.png"
    echo "$work/$1-display.png"
}

# +19.56 ct is 445 Hz against 440 Hz; half a cent is under 2 px.
expectedCents=19.6
liveAnswer() { near "$(needleCents "$1" "$sand")" "$expectedCents" 0.5 && [ "$(pixel "$1" 317 193)" = "$turquoise" ]; }
heldAnswer() { near "$(needleCents "$1" "$dim")" "$expectedCents" 0.5 && [ "$(pixel "$1" 317 193)" = "$dotOff" ]; }

# untilPlaying: waits until the tone client has found the app's ports and
# plays (it waits up to a minute for them), or fails when it ended instead.
untilPlaying()
{
    until grep -qx playing "$work/tone.log" 2> /dev/null; do
        kill -0 "$tonePid" 2> /dev/null || fail "the tone did not play: $(cat "$work/tone.log")"
        sleep 0.1
    done
}

xdotool mousemove 2 2

case $mode in
    live | late | remembered)
        # At least 6 s of tone, and on until the answer shows (the tone
        # waits for the app's ports first, up to a minute).
        "$tone" ORVINTAL 445 6 120 > "$work/tone.log" &
        tonePid=$!
        untilPlaying
        waitFor 1-tone 30 liveAnswer 1-tone
        kill -INT "$tonePid" 2> /dev/null || true
        wait "$tonePid" || fail "the tone did not play: $(cat "$work/tone.log")"
        grep -qx "peak 0" "$work/tone.log" || fail "the output was not silent: $(cat "$work/tone.log")"

        # The monitor switch in the title bar (in live only): its tone is
        # heard at the output, and the choice is in the settings file.
        if [ "$mode" = live ]; then
            xdotool mousemove $(( X + border + 150 )) $(( Y + border + 15 )) click 1 mousemove 2 2
            settings=$HOME/.config/ORVINTAL.settings
            for _ in $(seq 300); do grep -q 'name="monitor" val="1"' "$settings" 2> /dev/null && break; sleep 0.1; done
            grep -q 'name="monitor" val="1"' "$settings" || fail "the monitor switch was not remembered"
            "$tone" ORVINTAL 445 1 > "$work/tone.log" || fail "the tone did not play: $(cat "$work/tone.log")"
            shot 2-monitor
            peak=$(awk '/^peak/ { print $2 }' "$work/tone.log")
            # The tone's 0.25 on each of the two outputs, summed at the listening port.
            near "$peak" 0.5 0.01 || fail "monitoring passed a peak of $peak, not twice the tone's 0.25"
        fi
        ;;
    hold)
        "$tone" ORVINTAL 445 3 > "$work/tone.log" || fail "the tone did not play: $(cat "$work/tone.log")"
        stopped=$(date +%s)
        sleep 1
        waitFor 1-held 30 heldAnswer 1-held
        held=$(crop 1-held)
        # A busy machine may have taken longer than that to show it.
        rest=$(( stopped + 15 - $(date +%s) ))
        [ "$rest" -le 0 ] || sleep "$rest"
        shot 2-held-15s
        heldAnswer 2-held-15s || fail "after 15 s the needle reads $(needleCents 2-held-15s "$dim") ct"
        differing=$(compare -metric AE "$held" "$(crop 2-held-15s)" null: 2>&1 || true)
        [ "$differing" = "0" ] || fail "the held display changed in $differing pixels"
        ;;
    *)
        echo "unknown mode $mode" >&2
        exit 2
        ;;
esac

alive
echo "$mode test passed; screenshots in $shots"
