#!/usr/bin/env bash
# The long soak: an hour of varied audio (or AUDIO_SECONDS) through the
# processor at many times real time, the sample rate changing every three
# minutes of audio, with a 30 Hz display poll. Prints its figures; fails on
# a stuck reading, memory growth, block-cost spikes or a slow audio thread.
#
#   scripts/soak.sh [AUDIO_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-3600}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j2 --target orvintal_soak
exec build/tests/hardening/orvintal_soak "$seconds" 180 10
