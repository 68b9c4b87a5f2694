#!/bin/bash
# SPDX-License-Identifier: MIT
# The real program as a native Wayland client, under a headless weston with an output of the
# given scale, driven through its accessibility interface (AT-SPI) as a screen reader or voice
# control drives it. Its window appears with its boxes in the output's pixels; the display box's
# own size typed into the image fields and Render pressed, the display box shows the rendered
# picture pixel for pixel; the program ends with status 0 when asked to close.
#
#   wayland_test.sh --scale 1|2 --program VELDTRA --helper EXPECTED_PICTURES --kernel LIB
#                   --artifacts DIR
# Run it under dbus-run-session: the accessibility bus belongs to a session bus.
set -euo pipefail
# shellcheck source=SCRIPTDIR/display_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/display_lib.sh"

dt_parse_args "scale program helper kernel artifacts" "$@"
[[ $scale =~ ^[1-9]$ ]] || { echo "bad scale $scale: weston's outputs have whole-number scales" >&2; exit 2; }
[ "$scale" = 1 ] || DT_SCALE=$scale

dt_init "wayland-$scale" "$artifacts"
dt_require_wayland_tools
dt_load_layout "$helper"
size="${DT_DISP_WIDTH}x$DT_DISP_HEIGHT"

# What the display box must show, worked out by the window class at the same device pixel ratio.
expected() { QT_SCALE_FACTOR=$scale "$helper" --kernel "$kernel" --out "$DT_WORK/$1" "${@:2}" ||
    dt_fail "the expected pictures could not be worked out"; }
expected blank
expected sized "size:$size" render
! dt_same "$DT_WORK/sized-display.png" "$DT_WORK/blank-display.png" ||
    dt_fail "the expected rendered picture is the plain background"
[ "$(dt_image_size "$DT_WORK/sized-display.png")" = "$size" ] ||
    dt_fail "the expected display picture is $(dt_image_size "$DT_WORK/sized-display.png"), not $size"
dt_same "$DT_WORK/sized-display.png" "$DT_WORK/sized-hidden.png" ||
    dt_fail "the expected display is not the rendered picture pixel for pixel ($DT_DIFFERENT)"

dt_start_a11y_bus
dt_start_weston "$scale"
dt_start_wayland_app "$program"
dt_wait 20 "PicDisp to show its plain background" dt_same_disp "$DT_WORK/blank-display.png"

dt_atspi set Width "$DT_DISP_WIDTH" || dt_fail "could not type the width into the field Width"
dt_atspi set Height "$DT_DISP_HEIGHT" || dt_fail "could not type the height into the field Height"
dt_atspi press Render || dt_fail "could not press Render"
dt_wait_disp_equals 60 "PicDisp after a render of its own size, $size" "$DT_WORK/sized-display.png"
status_idle() { [ "$(dt_atspi status)" = None ]; }
dt_wait 10 "the status line to read \"None\"" status_idle
dt_pass
