#!/usr/bin/env bash
# The engine and its tests built by a second compiler (clang), and by GCC for
# this machine's own instruction set (FMA, AVX-512 where present): every
# reading must come out bit-identical to the golden table. The engine links no
# framework, so each tree builds in seconds.
set -euo pipefail
cd "$(dirname "$0")/../.."

engine_tests() {
    local tree=$1
    shift
    mkdir -p "$tree"
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > "$tree/configure.log" 2>&1 \
        || { cat "$tree/configure.log"; exit 1; }
    cmake --build "$tree" --target orvintal_engine_tests -j2
    "$tree/tests/orvintal_engine_tests" --gtest_brief=1
}

engine_tests build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
engine_tests build-native -DCMAKE_C_FLAGS=-march=native -DCMAKE_CXX_FLAGS=-march=native
