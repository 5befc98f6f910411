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

# Stages that honour ORVINTAL_BUILD_ONLY compile their tree ahead of their
# turn, at the lowest priority, while earlier stages run their tests: those
# leave most of the two cores idle. A stage always builds again when its turn
# comes (then a no-op, or the place where a build error shows).
prebuildPid=
prebuildStage=
prebuild() {
    local stage=$1
    grep -q ORVINTAL_BUILD_ONLY "$stage" || return 0
    mkdir -p build-logs
    prebuildStage=$(basename "$stage" .sh)
    ORVINTAL_BUILD_ONLY=1 setsid nice -n 19 bash "$stage" > "build-logs/$prebuildStage.log" 2>&1 &
    prebuildPid=$!
}
finishPrebuild() {
    [ -n "$prebuildPid" ] || return 0
    if ! wait "$prebuildPid"; then
        echo "(the early build of $prebuildStage failed; its stage builds again: build-logs/$prebuildStage.log)"
    fi
    prebuildPid=
}
trap '[ -z "$prebuildPid" ] || kill -- "-$prebuildPid" 2> /dev/null || true' EXIT

laterStages=()
for stage in scripts/stages/*.sh; do
    case "$(basename "$stage")" in 0[0-9]-*) continue ;; esac
    laterStages+=("$stage")
done

# The first later stage with a tree of its own after index $1.
nextPrebuild() {
    local i
    for ((i = $1 + 1; i < ${#laterStages[@]}; i++)); do
        if grep -q ORVINTAL_BUILD_ONLY "${laterStages[i]}"; then
            echo "${laterStages[i]}"
            return
        fi
    done
}

begin=$SECONDS
# A tree configured by scripts/main.sh leaves the tests out.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVINTAL_BUILD_TESTS=ON
cmake --build build

next=$(nextPrebuild -1)
[ -z "$next" ] || prebuild "$next"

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
for i in "${!laterStages[@]}"; do
    stage=${laterStages[i]}
    if [ "$(basename "$stage" .sh)" = "$prebuildStage" ]; then
        finishPrebuild
        next=$(nextPrebuild "$i")
        [ -z "$next" ] || prebuild "$next"
    fi
    run_stage "$stage"
done
finishPrebuild
