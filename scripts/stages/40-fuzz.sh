#!/usr/bin/env bash
# Every fuzz target for a short, bounded time: the seeds (with the inputs of
# every fault found so far) first, then new inputs. Longer runs by hand:
# scripts/fuzz.sh TARGET SECONDS.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${ORVINTAL_FUZZ_SECONDS:-25}
start=$SECONDS

for target in state settings audiofile embed; do
    echo "== fuzz $target for $seconds s"
    bash scripts/fuzz.sh "$target" "$seconds"
done

echo "fuzz: done after $((SECONDS - start)) s"
