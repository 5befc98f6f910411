#!/usr/bin/env bash
# Installs what the project needs, builds everything, installs the plug-ins
# into the user's VST3 and LV2 folders, and prints the tuning report of the
# demo recording.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
bash scripts/install-plugins.sh build
cmake --build build --target demo
