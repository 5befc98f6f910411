#!/usr/bin/env bash
# The whole suite under the address and undefined-behaviour sanitizers, and
# the concurrency tests under the thread sanitizer. Each tree builds only the
# targets its tests need.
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

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVINTAL_TSAN=ON > /dev/null
cmake --build build-tsan -j2 --target orvintal_concurrency_tests
# Without address-space randomisation: the thread sanitizer of this compiler
# cannot map its shadow memory on kernels that randomise with more bits.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R ctest --test-dir build-tsan -R '^Concurrency\.' --output-on-failure
echo "sanitizers: thread sanitizer done after $((SECONDS - start)) s"
