#!/usr/bin/env bash
# Checks what Debian's lv2info reads from the built LV2 bundle: the plug-in
# under its absolute URI with its name, two audio inputs and two audio
# outputs, and A4 as a parameter a host can read and write.
# Usage: check-lv2info.sh LV2INFO BUNDLE URI VERSION
set -euo pipefail

lv2info=$1
bundle=$2
uri=$3
version=$4

[ -f "$bundle/manifest.ttl" ] || { echo "no bundle at $bundle"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the folder holding this bundle, so no installed copy can answer.
export LV2_PATH
LV2_PATH=$(cd "$bundle/.." && pwd)

"$lv2info" "$uri" > "$work/info.txt"
"$lv2info" -p "$work/plugin.ttl" "$uri" > /dev/null

failures=0
expect() # description, pattern, file
{
    if grep -Eq -- "$2" "$3"; then
        echo "ok: $1"
    else
        echo "FAILED: $1 (no match for: $2)"
        failures=$((failures + 1))
    fi
}

count() # pattern, file
{
    grep -Ec -- "$1" "$2" || true
}

expect "the absolute URI heads the listing" "^${uri//./\\.}\$" "$work/info.txt"
expect "the name is ORVINTAL" "^[[:space:]]*Name:[[:space:]]+ORVINTAL\$" "$work/info.txt"
expect "the author is Ostrevalo" "^[[:space:]]*Author:[[:space:]]+Ostrevalo\$" "$work/info.txt"
expect "the plug-in binary is in the bundle" "^[[:space:]]*Binary:[[:space:]]+file://.*/ORVINTAL\.lv2/libORVINTAL\.so\$" "$work/info.txt"

# Each port is printed as "Port N:" followed by its types, one per line.
awk '/^\tPort [0-9]+:/ { if (types != "") print types; types = "" }
     /#(AudioPort|InputPort|OutputPort|ControlPort|AtomPort)$/ { sub (/.*#/, ""); types = types " " $0 }
     END { if (types != "") print types }' "$work/info.txt" | sed 's/^ //' | sort > "$work/ports.txt"

audioIn=$(count "^(AudioPort InputPort|InputPort AudioPort)\$" "$work/ports.txt")
audioOut=$(count "^(AudioPort OutputPort|OutputPort AudioPort)\$" "$work/ports.txt")
midiIn=$(count "MidiPort|midi" "$work/info.txt")
echo "audio inputs: $audioIn, audio outputs: $audioOut"
[ "$audioIn" -eq 2 ] || { echo "FAILED: expected 2 audio inputs"; failures=$((failures + 1)); }
[ "$audioOut" -eq 2 ] || { echo "FAILED: expected 2 audio outputs"; failures=$((failures + 1)); }
[ "$midiIn" -eq 0 ] || { echo "FAILED: the plug-in mentions MIDI"; failures=$((failures + 1)); }
expect "the release is $version" "doap:revision \"${version//./\\.}\"" "$bundle/dsp.ttl"
expect "audio ports are named" "Symbol:[[:space:]]+audio_in_1" "$work/info.txt"

# The framework's LV2 wrapper offers parameters as patch parameters on its
# control atom ports rather than as control ports.
expect "a4 is a writable parameter" "patch#writable> <${uri//./\\.}:a4>" "$work/plugin.ttl"
expect "a4 is a readable parameter" "patch#readable> <${uri//./\\.}:a4>" "$work/plugin.ttl"
expect "the a4 parameter is declared" "^plug:a4\$" "$bundle/dsp.ttl"
awk '/^plug:a4$/,/\.$/' "$bundle/dsp.ttl" > "$work/a4.ttl"
expect "a4 is named A4 (Hz)" 'rdfs:label "A4 \(Hz\)"' "$work/a4.ttl"
expect "a4 defaults to 440" "lv2:default 440\.0 ;" "$work/a4.ttl"
expect "a4 ranges from 415" "lv2:minimum 415\.0 ;" "$work/a4.ttl"
expect "a4 ranges to 466" "lv2:maximum 466\.0 \.\$" "$work/a4.ttl"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; cat "$work/info.txt"; exit 1; }
echo "lv2info: all checks passed"
