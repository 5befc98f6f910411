#!/usr/bin/env bash
# Builds one libFuzzer target with clang (address and undefined-behaviour
# sanitizers) and runs it for a bounded time, starting from the seeds kept in
# tests/fuzz/seeds/TARGET. New inputs go to build-sanitize/corpus/TARGET; a
# crash leaves its input in build-sanitize/artifacts/TARGET and fails the run.
# The tree is the sanitizer stage's (scripts/stages/30-sanitizers.sh).
#
#   scripts/fuzz.sh TARGET SECONDS     TARGET: state, settings, audiofile or embed
#   scripts/fuzz.sh --configure        configures the tree only
# ORVINTAL_FUZZ_BUILT=1 skips the build step (the target is built already).
set -euo pipefail
cd "$(dirname "$0")/.."

tree=build-sanitize

configure() {
    if [ ! -f "$tree/build.ninja" ]; then
        mkdir -p "$tree"
        CC=clang-14 CXX=clang++-14 cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DORVINTAL_SANITIZE=ON -DORVINTAL_FUZZ=ON -DORVINTAL_BUILD_BENCHMARKS=OFF > "$tree/configure.log" 2>&1 \
            || { cat "$tree/configure.log"; exit 1; }
    fi
}

if [ "${1:-}" = "--configure" ]; then
    configure
    exit 0
fi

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

configure
if [ "${ORVINTAL_FUZZ_BUILT:-0}" != 1 ]; then
    cmake --build "$tree" -j2 --target "orvintal_fuzz_$target"
fi

corpus=$tree/corpus/$target
artifacts=$tree/artifacts/$target
mkdir -p "$corpus" "$artifacts"

# HOME inside the build tree: the targets never touch the user's settings.
mkdir -p "$tree/fuzz-home/$target"
HOME=$PWD/$tree/fuzz-home/$target \
    "$tree/tests/fuzz/orvintal_fuzz_$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$seeds"
