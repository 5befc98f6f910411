#!/usr/bin/env bash
# The whole suite under the address and undefined-behaviour sanitizers. The
# thread sanitizer has a stage of its own (35-tsan.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

run_tests() {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
        xvfb-run -a -s "-screen 0 1280x1024x24" ctest "$@"
    else
        ctest "$@"
    fi
}

start=$SECONDS

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVINTAL_SANITIZE=ON > /dev/null
# Everything: the suite also starts the tools, the standalone app and the
# bundles. Ardour cannot load a bundle built with the address sanitizer (its
# run-time must come first in the process), so the Ardour tests run only in
# the plain build.
cmake --build build-asan -j2
run_tests --test-dir build-asan --output-on-failure -j2 -LE ardour
echo "sanitizers: address + undefined-behaviour suite done after $((SECONDS - start)) s"
