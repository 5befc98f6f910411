#!/usr/bin/env bash
# The concurrency test under the thread sanitizer: the audio thread publishing
# while a real editor on the desktop (its timer and its window's paints), a
# REAPER paint on its own thread, the history graph, the host's state calls
# and automation read. The first unsynchronised access stops the run.
#
# Built with clang (Debian's clang 14, tree build-tsan-clang). With GCC 12 the
# engine's multi-versioned kernels get ifunc resolvers instrumented for the
# sanitizer, and the dynamic loader calls them before GCC's shared TSan
# run-time is ready: the program crashes before main.
set -euo pipefail
cd "$(dirname "$0")/../.."

start=$SECONDS

# Address randomisation off for the build (its test discovery starts the
# program) and the run, where the system allows it: clang 14's run-time stops
# at start ("unexpected memory mapping") when the kernel randomises mmap
# addresses with 32 bits, as some newer kernels do (x86-64 TSan allows at
# most 30; only LLVM 18 on turns randomisation off by itself). This machine
# has 28 and runs either way.
norandom=()
if setarch "$(uname -m)" -R true 2> /dev/null; then
    norandom=(setarch "$(uname -m)" -R)
fi

if [ ! -f build-tsan-clang/build.ninja ]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-tsan-clang -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DORVINTAL_TSAN=ON > /dev/null
fi
"${norandom[@]}" cmake --build build-tsan-clang -j2 --target orvintal_concurrency_tests
[ "${ORVINTAL_BUILD_ONLY:-}" = 1 ] && exit 0

# Only this test is built in the tree; the editor needs a display.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    "${norandom[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir build-tsan-clang -R '^Concurrency\.' --output-on-failure --no-tests=error
else
    "${norandom[@]}" ctest --test-dir build-tsan-clang -R '^Concurrency\.' --output-on-failure --no-tests=error
fi

echo "tsan: concurrency test done after $((SECONDS - start)) s"
