#!/usr/bin/env bash
# The sources are formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/format.sh --check
