#!/usr/bin/env bash
# Uses the standalone app in a real window, as a person would: clicks "+",
# turns the wheel over the A4 value, picks 432 Hz from the list and switches
# the language, reading a screenshot back after each step.
#
# The A4 value is read from the pixels of its button: the same text paints
# the same pixels, so returning to an earlier value must reproduce an earlier
# picture exactly, and a new value must not.
#
# Usage: window-test.sh STANDALONE_APP SCREENSHOT_FOLDER (needs an X display,
# xdotool and ImageMagick; no sound card is needed).
set -euo pipefail

app=$1
shots=$2

if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: run under xvfb-run" >&2
    exit 1
fi

for tool in xdotool import convert compare; do
    command -v "$tool" > /dev/null || { echo "$tool not found: run scripts/setup.sh" >&2; exit 1; }
done

source "$(dirname "$0")/../support/app-window.sh"

"$app" > "$work/app.log" 2>&1 &
appPid=$!
findEditor

# Button rectangles in the editor, x y width height (px).
downButton=(386 10 28 28)
valueButton=(416 10 104 28)
upButton=(522 10 28 28)
languageButton=(562 10 34 28)

# crop SHOT RECT...: the rectangle (editor coordinates) of a screenshot.
crop()
{
    local name=$1 x=$2 y=$3 w=$4 h=$5
    convert "$shots/$name.png" -crop "${w}x${h}+$((ex + x))+$((ey + y))" +repage "$work/$name-$x-$y.png"
    echo "$work/$name-$x-$y.png"
}

# Moves the pointer off the window, so that no button is drawn highlighted
# and no tooltip shows: across the main display first (no control, no
# tooltip), as a hand leaves, so that the app has seen the pointer leave
# the button even when a busy machine brings the window's leave event late.
park() { xdotool mousemove $(( ex + 300 )) $(( ey + 130 )) sleep 0.1 mousemove 2 2; }

clickAt() { xdotool mousemove "$1" "$2" click 1; park; }
centreX() { local -n r=$1; echo $(( ex + r[0] + r[2] / 2 )); }
centreY() { local -n r=$1; echo $(( ey + r[1] + r[3] / 2 )); }

# waitFor30 NAME CONDITION...: screenshots into NAME until the condition holds
# or 30 s have passed (a passing step takes well under a second; a busy
# machine may take seconds).
waitFor30() { local name=$1; shift; waitFor "$name" 30 "$@"; }

valueIs() { same "$(crop "$1" "${valueButton[@]}")" "$2"; }
valueIsNot() { ! same "$(crop "$1" "${valueButton[@]}")" "$2"; }
languageIs() { same "$(crop "$1" "${languageButton[@]}")" "$2"; }
languageIsNot() { ! same "$(crop "$1" "${languageButton[@]}")" "$2"; }
settingsLang() { grep -o 'name="lang" val="[0-9]*"' "$HOME/Ostrevalo/Orvintal.settings" 2> /dev/null | grep -o '[0-9]*"$' | tr -d '"'; }

# 0. The window is painted: the "-" button shows the control colour inside
#    its rounded corner.
buttonDrawn() { [ "$(pixel 0-opened 392 14)" = "1F2A2B" ]; }
park
waitFor30 0-opened buttonDrawn
v440=$(crop 0-opened "${valueButton[@]}")
english=$(crop 0-opened "${languageButton[@]}")

# 1. "+" gives 441.
clickAt "$(centreX upButton)" "$(centreY upButton)"
waitFor30 1-plus valueIsNot 1-plus "$v440"
v441=$(crop 1-plus "${valueButton[@]}")

# 2. One wheel notch up over the value gives 442, one down returns to 441.
xdotool mousemove "$(centreX valueButton)" "$(centreY valueButton)" click 4
park
notBefore() { valueIsNot 2-wheel-up "$v441" && valueIsNot 2-wheel-up "$v440"; }
waitFor30 2-wheel-up notBefore
xdotool mousemove "$(centreX valueButton)" "$(centreY valueButton)" click 5
park
waitFor30 3-wheel-down valueIs 3-wheel-down "$v441"

# 3. The list opens below the value button; its third item is 432 Hz. The
#    list's background is the panel colour that the display behind it also
#    has, so the list is found by what differs from the first screenshot
#    (nothing else in that region moves while no sound plays): its border
#    marks its top and bottom in the column near the button's right end,
#    clear of the items' texts.
listRegion=(416 38 120 200)
listRegionBefore=$(crop 0-opened "${listRegion[@]}")
menuShownIn() { ! same "$(crop "$1" "${listRegion[@]}")" "$listRegionBefore"; }
menuShown() { menuShownIn 4-list-open; }
clickAt "$(centreX valueButton)" "$(centreY valueButton)"
waitFor30 4-list-open menuShown
columnOf() { convert "$shots/$1.png" -crop "1x360+$(( ex + 485 ))+$(( ey + 38 ))" +repage "$work/column-$1.png"; }
columnOf 4-list-open
columnOf 0-opened
column=$(convert "$work/column-4-list-open.png" "$work/column-0-opened.png" -compose difference -composite txt:- \
         | awk -F'[ ,:]+' '!/^#/ && !/#000000/ { print $2 }')
menuTop=$(echo "$column" | head -n 1)
menuBottom=$(echo "$column" | tail -n 1)
[ -n "$menuTop" ] || fail "the list was not found"
itemHeight=$(( (menuBottom - menuTop + 1) / 10 ))
[ "$itemHeight" -ge 12 ] || fail "the list is $(( menuBottom - menuTop + 1 )) px high, too small for ten items"
# As a person picks an item: the pointer rests on it until the list shows
# it picked out (the list follows the pointer on a timer of its own, which a
# busy machine runs late), then the click.
itemRow=(416 $(( 38 + menuTop + itemHeight * 2 + 2 )) 120 $(( itemHeight - 4 )))
itemRowBefore=$(crop 4-list-open "${itemRow[@]}")
itemPickedOut() { ! same "$(crop 5-list-pointed "${itemRow[@]}")" "$itemRowBefore"; }
xdotool mousemove "$(centreX valueButton)" $(( ey + 38 + menuTop + itemHeight * 5 / 2 ))
waitFor30 5-list-pointed itemPickedOut
xdotool click 1
park
different() { valueIsNot 5-list-432 "$v441" && valueIsNot 5-list-432 "$v440" && ! menuShownIn 5-list-432; }
waitFor30 5-list-432 different

# Eight notches up from 432 must show exactly the picture of 440.
xdotool mousemove "$(centreX valueButton)" "$(centreY valueButton)" click --repeat 8 --delay 30 4
park
waitFor30 6-back-to-440 valueIs 6-back-to-440 "$v440"

# 4. The language button switches to Spanish: its code and the A4 prefix
#    change at once, and the choice is stored as "lang" = 0.
clickAt "$(centreX languageButton)" "$(centreY languageButton)"
spanish() { languageIsNot 7-spanish "$english" && valueIsNot 7-spanish "$v440" && [ "$(settingsLang)" = "0" ]; }
waitFor30 7-spanish spanish

# A second click restores English and its exact picture.
clickAt "$(centreX languageButton)" "$(centreY languageButton)"
backToEnglish() { languageIs 8-english "$english" && valueIs 8-english "$v440" && [ "$(settingsLang)" = "1" ]; }
waitFor30 8-english backToEnglish

# 5. The window manager is told the window's limits (the editor's, 520 x 340
#    to 1400 x 900, with the title bar and border) and its first size, as
#    WM_NORMAL_HINTS.
titleBar=$(( HEIGHT - 400 - 2 * border ))
hints=$(xprop -id "$appWindow" WM_NORMAL_HINTS)
for expected in "minimum size: $(( 520 + 2 * border )) by $(( 340 + 2 * border + titleBar ))" \
                "maximum size: $(( 1400 + 2 * border )) by $(( 900 + 2 * border + titleBar ))" \
                "base size: $WIDTH by $HEIGHT"; do
    grep -q "program specified $expected" <<< "$hints" || fail "WM_NORMAL_HINTS lacks \"$expected\": $hints"
done

# 6. The window's size and place are kept when the app quits (by its close
#    button, at the title bar's right end) and come back at the next start.
xdotool windowsize "$appWindow" 800 500 windowmove "$appWindow" 100 80
placed() { eval "$(xdotool getwindowgeometry --shell "$appWindow")"; [ "$X,$Y,$WIDTH,$HEIGHT" = "100,80,800,500" ]; }
waitFor30 9-placed placed
closeX=$(( X + WIDTH - border - titleBar / 2 ))
closeY=$(( Y + border + titleBar / 2 ))
xdotool mousemove "$closeX" "$closeY" click 1
for _ in $(seq 300); do kill -0 "$appPid" 2> /dev/null || break; sleep 0.1; done
! kill -0 "$appPid" 2> /dev/null || fail "the close button did not quit the app"
wait "$appPid" || fail "the app did not quit cleanly"
grep -q 'name="windowPlace"' "$HOME/.config/ORVINTAL.settings" || fail "the window's place was not kept"

"$app" > "$work/app-again.log" 2>&1 &
appPid=$!
findEditor
[ "$X,$Y,$WIDTH,$HEIGHT" = "100,80,800,500" ] || fail "the window came back at $X,$Y ${WIDTH}x$HEIGHT, not 100,80 800x500"

alive
echo "window test passed; screenshots in $shots"
