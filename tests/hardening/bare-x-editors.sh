#!/usr/bin/env bash
# The built VST3's and LV2's editors opened, again and again while audio runs,
# on an X server of their own with no window manager, by a host that keeps
# Xlib's default error handler and interns nothing (ORVINTAL_BARE_X_HOST):
# the first X error the plug-in causes ends the host, and the test with it.
# Usage: bare-x-editors.sh REALTIME_HOST_TESTS
set -euo pipefail

host_tests=$1
work=$(mktemp -d)
xvfbPid=
trap '[ -z "$xvfbPid" ] || kill "$xvfbPid" 2> /dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/../../scripts/lib/virtual-session.sh"
startXvfb 1280x1024x24 || { echo "FAILED: Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"; exit 1; }

ORVINTAL_BARE_X_HOST=1 "$host_tests" --gtest_brief=1 \
    --gtest_filter='RealtimeHost.Vst3EditorsOpenAndCloseWhileAudioRuns:RealtimeHost.Lv2EditorsOpenAndCloseWhileAudioRuns'
