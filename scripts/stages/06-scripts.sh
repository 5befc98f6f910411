#!/usr/bin/env bash
# Every shell script of the project parses, and a layer check, where the
# project has one (scripts/check-layers.sh), passes: no build needed.
set -euo pipefail
cd "$(dirname "$0")/../.."

count=0
while IFS= read -r -d '' script; do
    bash -n "$script"
    count=$((count + 1))
done < <(find scripts tests .ci -type f \( -name '*.sh' -o -path .ci/run \) -print0)
echo "scripts: all $count shell scripts parse"

if [ -f scripts/check-layers.sh ]; then
    bash scripts/check-layers.sh
else
    echo "scripts: no layer check (scripts/check-layers.sh) in this tree"
fi
