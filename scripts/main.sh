#!/usr/bin/env bash
# Installs what building the product needs, builds the product only (the
# plug-ins, the standalone app, orvintal-analyse, the demo recording and the
# Debian package build/orvintal_VERSION_ARCH.deb), installs the plug-ins into
# the user's VST3 and LV2 folders, and prints the tuning report of the demo
# recording. The tests and their tools: scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh product
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVINTAL_BUILD_TESTS=OFF
cmake --build build --target Orvintal_VST3 Orvintal_LV2 Orvintal_Standalone orvintal-analyse deb
bash scripts/install-plugins.sh build
cmake --build build --target demo
