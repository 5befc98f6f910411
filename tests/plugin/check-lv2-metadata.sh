#!/usr/bin/env bash
# Validates the built LV2 bundle's turtle against the installed LV2 schemas
# (Debian's lv2_validate, a wrapper around sord_validate) and checks what
# hosts list: an analyser, no presets, no empty mailbox, A4 by its symbol, and
# the licence.
# Usage: check-lv2-metadata.sh LV2_VALIDATE LV2INFO BUNDLE URI
set -euo pipefail

validate=$1
lv2info=$2
bundle=$3
uri=$4

[ -f "$bundle/manifest.ttl" ] || { echo "no bundle at $bundle"; exit 1; }

failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if "$validate" "$bundle"/*.ttl > "$work/validate.txt" 2>&1; then
    echo "ok: lv2_validate exits 0"
else
    fail "lv2_validate exits non-zero"
fi
grep -q "^Found 0 errors" "$work/validate.txt" || fail "lv2_validate reports errors"
grep -A4 "^error" "$work/validate.txt" || true

# The schemas must be on the path for lilv to know the plug-in classes.
LV2_PATH="$(cd "$bundle/.." && pwd):/usr/lib/lv2" "$lv2info" "$uri" > "$work/info.txt"
grep -Eq "^[[:space:]]*Class:[[:space:]]+Analyser Plugin$" "$work/info.txt" || fail "not listed as an analyser"
# lv2info prints one line per preset (its label, blank when unnamed) after
# "Presets:", up to an empty line.
awk '/^\tPresets:/ { listing = 1; next } listing && $0 == "" { exit } listing { print "[" $0 "]" }' \
    "$work/info.txt" > "$work/presets.txt"
[ ! -s "$work/presets.txt" ] || { fail "presets are listed"; cat "$work/presets.txt"; }

if grep -q "foaf:mbox <>" "$bundle"/*.ttl; then fail "an empty mailbox is declared"; fi
awk '/^plug:a4$/,/\.$/' "$bundle/dsp.ttl" | grep -q 'lv2:symbol "a4"' || fail "a4 has no symbol"
grep -q "doap:license <" "$bundle/dsp.ttl" || fail "no doap:license"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; cat "$work/validate.txt"; exit 1; }
echo "LV2 metadata: all checks passed"
