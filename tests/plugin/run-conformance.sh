#!/usr/bin/env bash
# The plug-in formats' own conformance suites on built bundles, on a virtual
# display of their own with a window manager (lv2lint's UI tests need one):
# Steinberg's VST3 validator, normal and extensive (-e), with no failure;
# lv2lint with no failure and no warning but those listed below, which the
# project cannot mend (docs/hosts.md says why).
# Usage: run-conformance.sh VST3_BUNDLE LV2_BUNDLE LV2_URI
# Needs VST3_VALIDATOR, LV2LINT and LV2LINT_PRELOAD (scripts/lib/conformance.sh).
set -euo pipefail

vst3=$1
lv2=$2
uri=$3

failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

work=$(mktemp -d)
xvfbPid=
wmPid=
trap '[ -z "$wmPid" ] || kill "$wmPid" 2> /dev/null || true
      [ -z "$xvfbPid" ] || kill "$xvfbPid" 2> /dev/null || true
      rm -rf "$work"' EXIT

source "$(dirname "$0")/../../scripts/lib/virtual-session.sh"
startXvfb 1280x1024x24 || { echo "FAILED: Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"; exit 1; }
openbox --sm-disable > "$work/openbox.log" 2>&1 &
wmPid=$!
# A window manager announces itself on the root window once it manages it.
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    kill -0 "$wmPid" 2> /dev/null || break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' \
    || { echo "FAILED: the window manager did not start: $(tail -n 3 "$work/openbox.log")"; exit 1; }

# validator: "Result: N tests passed, M tests failed" closes its report.
for mode in normal extensive; do
    args=()
    [ "$mode" = extensive ] && args=(-e)
    if ! "$VST3_VALIDATOR" "${args[@]}" "$vst3" > "$work/validator-$mode.txt" 2>&1; then
        fail "the VST3 validator ($mode) exits non-zero"
    fi
    result=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$work/validator-$mode.txt" | tail -n 1 || true)
    echo "VST3 validator ($mode): ${result:-no result line}"
    [[ "$result" =~ ,\ 0\ tests\ failed$ ]] || {
        fail "the VST3 validator ($mode) reports failures"
        grep -iE -B2 -A2 '\[(failed|error)\]|failed' "$work/validator-$mode.txt" | head -n 60
    }
done

# lv2lint: ui:resize is kept (the framework's editor resizes through it in
# both directions), so its two "deprecated" checks are not held against
# the bundle; every other failure fails, and so does any warning but these.
known_warnings=(
    "Plugin Fork"          # the framework's child-process class
    "UI Fork"              # the same binary
    "Plugin Author Email"  # the maker publishes no address
    "UI Instance Access"   # the framework's editor talks to its processor
    "UI Mixed DSP/UI"      # the framework builds both into one binary
)
if ! LD_PRELOAD=$LV2LINT_PRELOAD "$LV2LINT" -S all -t "UI Resize Interface" -t "UI Resize Feature" \
    -I "$(cd "$lv2" && pwd)/" "$uri" > "$work/lv2lint.txt" 2>&1; then
    fail "lv2lint exits non-zero"
fi
passes=$(grep -c '\[PASS\]' "$work/lv2lint.txt" || true)
fails=$(grep -c '\[FAIL\]' "$work/lv2lint.txt" || true)
skips=$(grep -c '\[SKIP\]' "$work/lv2lint.txt" || true)
warnings=$(sed -n 's/^ *\[WARN\] *//p' "$work/lv2lint.txt" | sort -u)
echo "lv2lint: $fails fails, $(grep -c '\[WARN\]' "$work/lv2lint.txt" || true) warnings, $skips skipped by name (ui:resize)"
[ "$fails" -eq 0 ] || { fail "lv2lint reports failures"; grep -A3 '\[FAIL\]' "$work/lv2lint.txt"; }
[ "$passes" -gt 0 ] || fail "lv2lint passed nothing (did it load the bundle?)"
while read -r warning; do
    [ -n "$warning" ] || continue
    known=false
    for k in "${known_warnings[@]}"; do [ "$warning" = "$k" ] && known=true; done
    $known || { fail "lv2lint warns: $warning"; grep -A3 "\[WARN\] *$warning" "$work/lv2lint.txt"; }
done <<< "$warnings"

[ "$failures" -eq 0 ] || { echo "conformance: $failures failure(s)"; exit 1; }
echo "conformance: both suites pass"
