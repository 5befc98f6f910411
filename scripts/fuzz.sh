#!/usr/bin/env bash
# Builds one libFuzzer target with clang (address and undefined-behaviour
# sanitizers) and runs it for a bounded time, starting from the seeds kept in
# tests/fuzz/seeds/TARGET. New inputs go to build-fuzz/corpus/TARGET; a crash
# leaves its input in build-fuzz/artifacts/TARGET and fails the run.
#
#   scripts/fuzz.sh TARGET SECONDS     TARGET: state, settings, audiofile or embed
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
    echo "usage: scripts/fuzz.sh state|settings|audiofile|embed SECONDS" >&2
    exit 2
fi

target=$1
seconds=$2
seeds=tests/fuzz/seeds/$target

if [ ! -d "$seeds" ]; then
    echo "fuzz: no target '$target' (no $seeds)" >&2
    exit 2
fi

if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DORVINTAL_SANITIZE=ON -DORVINTAL_FUZZ=ON > /dev/null
fi
cmake --build build-fuzz -j2 --target "orvintal_fuzz_$target"

corpus=build-fuzz/corpus/$target
artifacts=build-fuzz/artifacts/$target
mkdir -p "$corpus" "$artifacts"

# HOME inside the build tree: the targets never touch the user's settings.
mkdir -p build-fuzz/fuzz-home
HOME=$PWD/build-fuzz/fuzz-home \
    "build-fuzz/tests/fuzz/orvintal_fuzz_$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$seeds"
