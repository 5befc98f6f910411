#!/usr/bin/env bash
# Every fuzz target for a short, bounded time: the seeds (with the inputs of
# every fault found so far) first, then new inputs. Two targets run at once,
# one per core, each for the whole time. Longer runs by hand:
# scripts/fuzz.sh TARGET SECONDS.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${ORVINTAL_FUZZ_SECONDS:-25}
targets=(state settings audiofile embed)
start=$SECONDS

bash scripts/fuzz.sh --configure
cmake --build build-sanitize -j2 --target "${targets[@]/#/orvintal_fuzz_}"

mkdir -p build-sanitize/fuzz-logs
failed=()
run_pair() {
    local pids=() names=() i
    for target in "$@"; do
        echo "== fuzz $target for $seconds s"
        ORVINTAL_FUZZ_BUILT=1 bash scripts/fuzz.sh "$target" "$seconds" > "build-sanitize/fuzz-logs/$target.txt" 2>&1 &
        pids+=($!)
        names+=("$target")
    done
    for i in "${!pids[@]}"; do
        if wait "${pids[$i]}"; then
            grep -E "^(Done|stat::number_of_executed_units)" "build-sanitize/fuzz-logs/${names[$i]}.txt" \
                | sed "s/^/fuzz ${names[$i]}: /" || true
        else
            echo "FAILED: fuzz ${names[$i]}; its output:"
            tail -60 "build-sanitize/fuzz-logs/${names[$i]}.txt"
            failed+=("${names[$i]}")
        fi
    done
}
run_pair state settings
run_pair audiofile embed

[ ${#failed[@]} -eq 0 ] || { echo "fuzz: ${failed[*]} failed"; exit 1; }
echo "fuzz: done after $((SECONDS - start)) s"
