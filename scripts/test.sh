#!/usr/bin/env bash
# Installs everything the project needs, runs the checks that need no build,
# builds everything and runs every test, then the further stages.
set -euo pipefail
cd "$(dirname "$0")/.."

run_stage() {
    local stage=$1 begin=$SECONDS
    echo "== $(basename "$stage")"
    bash "$stage"
    echo "== $(basename "$stage") done after $((SECONDS - begin)) s"
}

bash scripts/setup.sh full

# Stages numbered below 10 need no build: a slip there fails in seconds.
for stage in scripts/stages/0[0-9]-*.sh; do
    [ -e "$stage" ] && run_stage "$stage"
done

begin=$SECONDS
# A tree configured by scripts/main.sh leaves the tests out.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVINTAL_BUILD_TESTS=ON
cmake --build build

# Tests that open windows get a virtual display when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j2
else
    ctest --test-dir build --output-on-failure -j2
fi
echo "== default tree built and tested after $((SECONDS - begin)) s"

# Further builds and checks (the package, other compilers, framework
# versions, sanitizers, fuzzing), each a script of its own, run in name
# order. Each one fails the run by exiting non-zero.
for stage in scripts/stages/*.sh; do
    case "$(basename "$stage")" in 0[0-9]-*) continue ;; esac
    run_stage "$stage"
done
