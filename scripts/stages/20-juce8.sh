#!/usr/bin/env bash
# Builds everything against JUCE 8 in build-juce8/ and runs the whole suite
# there. The framework's sources come from a tarball beside the repository
# (ORVINTAL_JUCE8_TARBALL overrides its place). Without it the stage fails
# under CI (CI=true), where the tarball is always beside the clone, and is
# skipped elsewhere, so the project's own build never depends on it.
set -euo pipefail
cd "$(dirname "$0")/../.."

tarball=${ORVINTAL_JUCE8_TARBALL:-../shared/vendor/juce-8.0.12.tar.gz}
tree=build-juce8
source=$tree/juce-src

if [ ! -f "$tarball" ]; then
    if [ "${CI:-}" = "true" ]; then
        echo "JUCE 8 build FAILED: no framework sources at $tarball (CI needs them; set ORVINTAL_JUCE8_TARBALL)" >&2
        exit 1
    fi
    echo "JUCE 8 build skipped: no framework sources at $tarball (outside CI)"
    exit 0
fi

# Unpacked once per tarball: the stamp holds the name of the one unpacked.
# Inside the source tree, so that ccache (based on the source folder) shares
# the framework's objects between checkouts.
stamp=$source/.unpacked-from
if [ "$(cat "$stamp" 2> /dev/null)" != "$(basename "$tarball")" ]; then
    rm -rf "$source"
    mkdir -p "$source"
    tar -xzf "$tarball" -C "$source"
    basename "$tarball" > "$stamp"
fi

# The framework builds its helper tool juceaide while configuring, with the
# launcher it finds then: a plain ccache, with paths taken relative to the
# checkout, caches it like everything else.
launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_BASEDIR=$PWD
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The framework-linked code at -O1 and no benchmarks: this tree checks that
# everything builds and passes with JUCE 8, in less time (docs/ci.md).
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVINTAL_JUCE_SOURCE="$PWD/$source" \
    -DORVINTAL_JUCE_OPTIMISATION=-O1 -DORVINTAL_BUILD_BENCHMARKS=OFF "${launcher[@]}"
cmake --build "$tree" -j2
[ "${ORVINTAL_BUILD_ONLY:-}" = 1 ] && exit 0

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$tree" --output-on-failure -j2
else
    ctest --test-dir "$tree" --output-on-failure -j2
fi

# The formats' own conformance suites on this tree's bundles as well (the
# suites themselves are built once, by the package stage).
source scripts/lib/conformance.sh
source scripts/lib/virtual-session.sh
uri=$(lv2Uri CMakeLists.txt) || { echo "no ORVINTAL_LV2_URI in CMakeLists.txt"; exit 1; }
if conformanceTarballsPresent; then
    buildConformanceTools
    HOME=$PWD/$tree/test-home/conformance bash tests/plugin/run-conformance.sh \
        "$tree/Orvintal_artefacts/Release/VST3/ORVINTAL.vst3" "$tree/Orvintal_artefacts/Release/LV2/ORVINTAL.lv2" "$uri"
elif [ "${CI:-}" = "true" ]; then
    echo "JUCE 8 conformance FAILED: no suites at $vst3sdkTarball and $lv2lintTarball (CI needs them)" >&2
    exit 1
fi
