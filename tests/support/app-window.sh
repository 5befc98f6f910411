# Sourced by the tests that drive the built standalone app in a real X
# window and read its answer back from screenshots (tests/editor/window-test.sh,
# tests/standalone/jack-test.sh). Before sourcing, set `shots` (the folder the
# screenshots go to); the script then has:
#   work            a private folder, removed on exit, with HOME in it
#   fail TEXT       print TEXT, where the screenshots are and the ends of
#                   the logs in work, and exit 1
#   stopProcess PID end a process the test started, if it runs
#   atExit COMMAND  run COMMAND on exit, before work is removed
#   findEditor      wait for the window of $appPid and set appWindow (its X
#                   window), X, Y, WIDTH, HEIGHT and ex and ey, the screen
#                   position of the 640 x 400 editor inside it
#   alive, shot NAME, pixel SHOT X Y, same IMAGE IMAGE,
#   waitFor NAME SECONDS CONDITION...

work=$(mktemp -d "${TMPDIR:-/tmp}/orvintal-app-XXXXXX")
rm -rf "$shots"
mkdir -p "$shots" "$work/home"

# A first start: no settings, English.
export HOME=$work/home
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES

appPid=
exitCommands=()
atExit() { exitCommands+=("$*"); }

# A command that stops the script under set -e says nothing: the last one
# that failed is named on exit, unless fail has already said why.
set -o errtrace
lastFailure=
failReported=
trap 'lastFailure="line $LINENO: $BASH_COMMAND (status $?)"' ERR

stopProcess()
{
    local pid=$1
    if [ -n "$pid" ]; then
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    fi
}

cleanupAppWindow()
{
    local status=$?
    if [ "$status" -ne 0 ] && [ -z "$failReported" ]; then
        echo "FAIL: the script stopped with status $status; the last command that failed: ${lastFailure:-none}" >&2
    fi
    stopProcess "$appPid"
    local i
    for ((i = ${#exitCommands[@]} - 1; i >= 0; i--)); do
        eval "${exitCommands[$i]}"
    done
    rm -rf "$work"
}
trap cleanupAppWindow EXIT

fail()
{
    failReported=1
    echo "FAIL: $*" >&2
    echo "screenshots in $shots" >&2
    local log
    for log in "$work"/*.log; do
        [ -f "$log" ] || continue
        echo "-- the end of $(basename "$log"):" >&2
        tail -n 15 "$log" >&2
    done
    exit 1
}

alive() { kill -0 "$appPid" 2> /dev/null || fail "the app ended: $(tail -n 5 "$work/app.log")"; }
shot() { alive; import -window root "$shots/$1.png"; }

# pixel SHOT X Y: the colour at (X, Y) of the editor, as six hex digits.
pixel() { convert "$shots/$1.png" -format "%[hex:p{$(( ex + $2 )),$(( ey + $3 ))}]" info: | cut -c1-6; }

same()
{
    local differing
    differing=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    [ "$differing" = "0" ]
}

# The editor (640 x 400) fills the bottom of the window inside an equal
# border on the left, right and bottom.
findEditor()
{
    appWindow=$(timeout 60 xdotool search --sync --onlyvisible --pid "$appPid" | head -n 1) \
        || fail "no window of the app within 60 s"
    eval "$(xdotool getwindowgeometry --shell "$appWindow")"
    border=$(( (WIDTH - 640) / 2 ))
    ex=$(( X + border ))
    ey=$(( Y + HEIGHT - border - 400 ))
}

# waitFor NAME SECONDS CONDITION...: screenshots into NAME until the
# condition holds, or fails after SECONDS.
waitFor()
{
    local name=$1 seconds=$2; shift 2
    local deadline=$(( $(date +%s) + seconds ))
    while true; do
        shot "$name"
        if "$@"; then return 0; fi
        [ "$(date +%s)" -lt "$deadline" ] || fail "$name: condition not met within $seconds s"
        sleep 0.1
    done
}
