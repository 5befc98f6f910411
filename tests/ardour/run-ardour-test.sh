#!/usr/bin/env bash
# Runs the built plug-in in Ardour, headless: tests/ardour/session.lua makes
# and reopens a session (see there), then the plug-in's own saved state is
# read back from the reopened session's snapshot.
# Usage: run-ardour-test.sh VST3|LV2 VST3_BUNDLE LV2_BUNDLE WORK_DIR LV2_URI
# Needs Debian's ardour (ardour7-lua). Nothing outside WORK_DIR is touched:
# Ardour's configuration and plug-in cache live there too.
# With ORVINTAL_ARDOUR_INSTALLED=1 the bundles are the installed ones: Ardour
# finds them in the system folders on its own, without a user folder.
set -euo pipefail

format=$1
vst3_bundle=$2
lv2_bundle=$3
work=$4
uri=$5
here=$(cd "$(dirname "$0")" && pwd)
ardour_lib=/usr/lib/ardour7

command -v ardour7-lua > /dev/null || { echo "ardour7-lua not found: run scripts/setup.sh"; exit 1; }

rm -rf "$work"
mkdir -p "$work/home/.vst3" "$work/cache" "$work/config"
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"

installed=${ORVINTAL_ARDOUR_INSTALLED:-0}

if [ "$format" = VST3 ] && [ "$installed" = 1 ]; then
    # Ardour loads a VST3 only once its own scanner has cached it.
    LD_LIBRARY_PATH=$ardour_lib "$ardour_lib/ardour-vst3-scanner" -f "$vst3_bundle" > "$work/scan.txt" 2>&1 \
        || { cat "$work/scan.txt"; exit 1; }
elif [ "$format" = VST3 ]; then
    # Ardour finds VST3s in ~/.vst3 and loads one only once its own scanner
    # has cached it, trusting a cache entry only when it is newer than the
    # bundle: the copy is dated back a minute.
    cp -a "$vst3_bundle" "$HOME/.vst3/"
    find "$HOME/.vst3" -exec touch -h -d "1 minute ago" {} +
    LD_LIBRARY_PATH=$ardour_lib "$ardour_lib/ardour-vst3-scanner" -f "$HOME/.vst3/$(basename "$vst3_bundle")" > "$work/scan.txt" 2>&1 \
        || { cat "$work/scan.txt"; exit 1; }
fi
# The build's LV2 folder first; the schemas so that classes are known.
if [ "$installed" != 1 ]; then
    export LV2_PATH
    LV2_PATH="$(cd "$(dirname "$lv2_bundle")" && pwd):/usr/lib/lv2"
fi

export ORV_FORMAT=$format ORV_SESSION="$work/session" ORV_URI=$uri
failures=0
for phase in create reopen; do
    echo "== Ardour, $format, $phase"
    ORV_PHASE=$phase timeout 300 ardour7-lua "$here/session.lua" > "$work/$phase.txt" 2>&1 || true
    grep -E "^(ok|FAILED|info|Error)|passed, .* failed$" "$work/$phase.txt" || true
    if ! grep -Eq "^[0-9]+ passed, 0 failed$" "$work/$phase.txt"; then
        echo "FAILED: the $phase phase did not pass; Ardour's output:"
        tail -40 "$work/$phase.txt"
        failures=$((failures + 1))
    fi
done

# The framework's own text form of a state blob (LV2): "<bytes>.<chars>",
# each character six bits of the data, least significant first.
juce_base64_decode()
{
    local alphabet=".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local text=${1#*.} acc=0 bits=0 i c prefix
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        prefix=${alphabet%%"$c"*}
        acc=$((acc | (${#prefix} << bits)))
        bits=$((bits + 6))
        while ((bits >= 8)); do
            printf "\\x$(printf %02x $((acc & 255)))"
            acc=$((acc >> 8))
            bits=$((bits - 8))
        done
    done
}

# The plug-in's own state as the reopened session holds it: the framework's
# binary XML wrapper, base64 in Ardour's session file (VST3), or in the LV2
# state folders Ardour keeps beside it, a new one only when the state changed.
snapshot="$work/session/reopened.ardour"
states=0
found=0
if [ "$format" = VST3 ]; then
    while read -r chunk; do
        states=$((states + 1))
        if echo "$chunk" | base64 -d 2> /dev/null | grep -aq 'a4="432"'; then found=$((found + 1)); fi
    done < <(sed -n 's:.*<chunk>\([^<]*\)</chunk>.*:\1:p' "$snapshot" | tr -d ' \t')
else
    for instance in "$work/session/plugins"/*/; do
        [ -d "$instance" ] || continue
        states=$((states + 1))
        latest=$(ls -d "$instance"state* | sort -V | tail -1)
        blob=$(sed -n 's/.*orvintal:StateString> "\([^"]*\)".*/\1/p' "$latest/state.ttl")
        if juce_base64_decode "$blob" | grep -aq 'a4="432"'; then found=$((found + 1)); fi
    done
fi
echo "the plug-in's own saved state holds A4 = 432 in $found of $states instance(s)"
[ "$states" -eq 4 ] && [ "$found" -eq 4 ] || failures=$((failures + 1))

[ "$failures" -eq 0 ] || { echo "Ardour $format: $failures failure(s)"; exit 1; }
echo "Ardour $format: all checks passed"
