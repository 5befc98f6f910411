#!/usr/bin/env bash
# The whole suite under the address and undefined-behaviour sanitizers, in
# the clang tree that also builds the fuzz targets (build-sanitize, see
# scripts/fuzz.sh): one compile of the framework serves both. Its code is
# instrumented for libFuzzer's coverage as well, which the tests do not
# notice. The thread sanitizer has a stage of its own (35-tsan.sh); the fuzz
# targets run in 40-fuzz.sh.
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

bash scripts/fuzz.sh --configure
# Everything: the suite also starts the tools, the standalone app and the
# bundles. Ardour cannot load a bundle built with the address sanitizer (its
# run-time must come first in the process), so the Ardour tests run only in
# the plain build; the real-time host is not built here (it replaces the
# same C library functions as the sanitizers).
cmake --build build-sanitize -j2
[ "${ORVINTAL_BUILD_ONLY:-}" = 1 ] && exit 0
run_tests --test-dir build-sanitize --output-on-failure -j2 -LE ardour
echo "sanitizers: address + undefined-behaviour suite done after $((SECONDS - start)) s"
