#!/bin/bash
# SPDX-License-Identifier: MIT
# The real program on a real X display stays alive while a long render computes its grid, as a
# desktop sees it: it answers the window manager's _NET_WM_PING within a second; a window mapped
# over it and unmapped again leaves it repainted within a second; WM_DELETE_WINDOW (the title
# bar's close button) ends it within a second, with status 0, while the same request made before,
# while an error box held the window, and the error box's own close changed nothing for the
# render. A click into a field, text typed
# there and a click on Render, all made during the grid, change nothing on screen until the
# grid is done, then act in their order: the second render reads the typed size and MaxIt.
#
#   live_window_test.sh --program VELDTRA --helper EXPECTED_PICTURES --kernel LIB
#                       --python PYTHON3 --artifacts DIR
set -euo pipefail
# shellcheck source=SCRIPTDIR/display_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/display_lib.sh"

dt_parse_args "program helper kernel python artifacts" "$@"
window_manager=$(dirname "${BASH_SOURCE[0]}")/window_manager.py

dt_init live_window "$artifacts"
"$python" -c 'import Xlib' 2>/dev/null || dt_fail "$python has no Xlib (package python3-xlib)"
dt_load_layout "$helper"

"$helper" --kernel "$kernel" --out "$DT_WORK/blank" || dt_fail "the expected pictures could not be worked out"
"$helper" --kernel "$kernel" --out "$DT_WORK/default" render || dt_fail "the expected pictures could not be worked out"

dt_start_x

window_manager() { timeout 30 "$python" "$window_manager" "$@"; }

# A render that takes seconds on any machine this runs on: a big image at a high MaxIt (the
# program ends the first one long before it is done; the second test waits for its end).
# start_long_render WIDTH HEIGHT: the running program gets these sizes and MaxIt 200000, Render
# is clicked and the grid has begun; the status label's look during the grid is left in
# $DT_WORK/rendering.png.
start_long_render()
{
    dt_type_into txtMaxIt 200000
    dt_type_into txtWidth "$1"
    dt_type_into txtHeight "$2"
    dt_capture_bar "$DT_WORK/bar-before.png" || dt_fail "no screenshot of the progress bar"
    dt_click "$DT_RENDER_X" "$DT_RENDER_Y"
    dt_pointer_away
    # The bar moves once rows are done: the grid is being computed, and the status reads
    # "Rendering...".
    bar_moved() { dt_capture_bar "$DT_WORK/bar-now.png" && ! dt_same "$DT_WORK/bar-now.png" "$DT_WORK/bar-before.png"; }
    dt_wait 30 "the progress bar to move" bar_moved
    dt_capture_status "$DT_WORK/rendering.png" || dt_fail "no screenshot of the status"
}

still_computing()
{
    dt_capture_status "$DT_WORK/status-now.png" && dt_same "$DT_WORK/status-now.png" "$DT_WORK/rendering.png" ||
        dt_fail "the grid was done before the checks were ($1); a longer render is needed here"
}

start_app()
{
    dt_start_app "$program"
    dt_wait 20 "PicDisp to show its plain background" dt_same_disp "$DT_WORK/blank-display.png"
}

# ---- Requests to close while an error box is shown -------------------------------------------
# A render that stops at once with an error box (a width of 1 divides by zero). The window
# manager's request to close the main window, while the box holds it, is not followed; nor is
# the box's own close one of the main window's.
start_app
dt_type_into txtWidth 1
dt_click "$DT_RENDER_X" "$DT_RENDER_Y"
error_box() { box=$(dt_other_windows | head -n 1) && [ -n "$box" ]; }
dt_wait 20 "the error box of a render with a width of 1" error_box
dt_log "error box $box: \"$(timeout 20 xdotool getwindowname "$box")\""
window_manager close "$DT_WID" || dt_fail "WM_DELETE_WINDOW could not be sent to the main window"
window_manager close "$box" || dt_fail "WM_DELETE_WINDOW could not be sent to the error box"
no_error_box() { [ -z "$(dt_other_windows)" ]; }
dt_wait 20 "the error box to close" no_error_box
kill -0 "$DT_APP_PID" 2>/dev/null || dt_fail "the program ended on a request to close made while the error box held it"

# ---- The desktop's requests during the grid ---------------------------------------------------
start_long_render 4000 3000
answer=$(window_manager ping "$DT_WID") || dt_fail "the program did not answer _NET_WM_PING during the grid"
dt_log "_NET_WM_PING during the grid: $answer"
answer=$(window_manager cover "$DT_WID" "$DT_DISP_LEFT" "$DT_DISP_TOP" "$DT_DISP_WIDTH" "$DT_DISP_HEIGHT") ||
    dt_fail "PicDisp, covered and uncovered during the grid, was not repainted"
dt_log "a window over the program, mapped and unmapped during the grid: $answer"
still_computing "ping and repaint"
answer=$(window_manager close "$DT_WID" "$DT_APP_PID") ||
    dt_fail "WM_DELETE_WINDOW during the grid did not end the program"
dt_log "WM_DELETE_WINDOW during the grid: $answer"
status=0
wait "$DT_APP_PID" || status=$?
DT_APP_PID="" DT_WID=""
[ "$status" -eq 0 ] || dt_fail "the program closed during the grid ended with status $status"

# ---- Input during the grid -------------------------------------------------------------------
# The second render is the default view: its picture shows that it read the typed texts.
start_app
start_long_render 3000 2250
dt_capture_field "$DT_WORK/width-before.png" txtWidth || dt_fail "no screenshot of txtWidth"
dt_type_into txtWidth 320
dt_type_into txtHeight 240
dt_type_into txtMaxIt 259
dt_click "$DT_RENDER_X" "$DT_RENDER_Y"
dt_pointer_away
# Give the program time to show anything that it would handle during the grid.
sleep 0.5
dt_capture_field "$DT_WORK/width-during.png" txtWidth || dt_fail "no screenshot of txtWidth"
still_computing "typing"
dt_require_same "txtWidth during the grid, after the click into it and the typing" \
    "$DT_WORK/width-during.png" "$DT_WORK/width-before.png"
dt_wait_disp_equals 300 "PicDisp after the first render and the Render clicked during its grid" \
    "$DT_WORK/default-display.png"
dt_pass
