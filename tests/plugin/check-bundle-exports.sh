#!/usr/bin/env bash
# Checks a built bundle's binary: it exports exactly its format's entry
# points, and carries none of the framework's plug-in hosting (the hosts'
# format classes, the lilv, serd and sord libraries the LV2 hosting brings).
# The text search also finds them in a binary without a symbol table.
# Usage: check-bundle-exports.sh NM BINARY ENTRY_POINT...
set -euo pipefail

nm=$1
binary=$2
shift 2

[ -f "$binary" ] || { echo "no binary at $binary"; exit 1; }

failures=0

expected=$(printf '%s\n' "$@" | sort)
exported=$("$nm" -D --defined-only "$binary" | awk '{ print $NF }' | sort)
if [ "$exported" = "$expected" ]; then
    echo "ok: exports only $(echo $expected)"
else
    echo "FAILED: the exports differ from the entry points (< expected, > exported):"
    diff <(echo "$expected") <(echo "$exported") || true
    failures=$((failures + 1))
fi

hosting_symbols=$("$nm" "$binary" 2> /dev/null | grep -Ec ' (lilv|serd|sord|sratom)_' || true)
if [ "$hosting_symbols" -eq 0 ]; then
    echo "ok: no lilv, serd, sord or sratom functions"
else
    echo "FAILED: $hosting_symbols lilv, serd, sord or sratom functions"
    failures=$((failures + 1))
fi

for text in VST3PluginFormat LV2PluginFormat lilv_world; do
    if LC_ALL=C grep -aq -- "$text" "$binary"; then
        echo "FAILED: the hosting's $text is in the binary"
        failures=$((failures + 1))
    else
        echo "ok: no $text"
    fi
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "$(basename "$binary"): all checks passed"
