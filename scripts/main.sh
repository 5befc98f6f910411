#!/usr/bin/env bash
# Installs what the project needs, builds everything and runs the engine on a
# short generated tone, printing its readings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
./build/tools/orvintal-engine-demo
