#!/usr/bin/env bash
# The turtle fix-up (cmake/FixLv2Turtle.cmake) applied to the turtle files the
# framework writes (kept in tests/plugin/lv2-framework-output, as JUCE 7.0.5
# writes them for this plug-in), then the bundle's metadata checked as the
# built bundle's is: no build needed. The built bundle's own files are
# checked again in the suite.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bundle=$work/ORVINTAL.lv2
mkdir -p "$bundle"
cp tests/plugin/lv2-framework-output/*.ttl "$bundle/"
# lilv lists a plug-in only with its binary present; it never loads it here.
: > "$bundle/libORVINTAL.so"

# The plug-in's URI, from the one place that sets it.
source scripts/lib/virtual-session.sh
uri=$(lv2Uri CMakeLists.txt) || { echo "no ORVINTAL_LV2_URI in CMakeLists.txt"; exit 1; }

cmake -DBUNDLE="$bundle" -P cmake/FixLv2Turtle.cmake
bash tests/plugin/check-lv2-metadata.sh "$(command -v lv2_validate)" "$(command -v lv2info)" "$bundle" "$uri"
