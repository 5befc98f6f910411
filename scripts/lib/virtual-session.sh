# Sourced by the scripts and tests that run the built app or plug-in on a
# virtual display under a JACK server of their own (tests/standalone/
# jack-test.sh, scripts/idle-cost.sh, scripts/jalv-sizes.sh), and by those
# that need the plug-in's LV2 URI. Before calling the start functions, set
# `work` (a private folder for their logs) and JACK_DEFAULT_SERVER; the
# caller stops $xvfbPid and $jackPid.

# startXvfb SCREEN: Xvfb on the first free display number, as it reports
# it, with a screen such as 1280x1024x24; sets xvfbPid and exports DISPLAY.
# Fails when no display came up within 30 s (see $work/xvfb.log).
startXvfb()
{
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
    xvfbPid=$!
    local attempt
    for attempt in $(seq 300); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || return 1
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
}

# startJack: jackd on its dummy driver, 48 kHz, 256 frames; sets jackPid.
# Fails when the server does not answer within 30 s (see $work/jackd.log).
startJack()
{
    jackd --no-realtime -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    jackPid=$!
    jack_wait --wait --timeout 30 > /dev/null
}

# lv2Uri [CMAKELISTS]: the plug-in's LV2 URI, from the one place that sets
# it (the top CMakeLists.txt); nothing and a failure when it is not there.
lv2Uri()
{
    local uri
    uri=$(sed -n 's/^set(ORVINTAL_LV2_URI "\(.*\)")$/\1/p' "${1:-$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt}")
    [ -n "$uri" ] && echo "$uri"
}
