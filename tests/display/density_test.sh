#!/bin/bash
# SPDX-License-Identifier: MIT
# The real program on a real X display of another density (QT_SCALE_FACTOR: 2 is a 192-dpi
# screen), driven with the real mouse and keyboard. A render typed at the display box's own size
# in the screen's pixels shows on screen pixel for pixel: the screen's crop of PicDisp equals
# the BMP file that Save writes. A drag whose corners lie on odd device pixels (between the
# window's logical pixels) leaves no outline after the release and writes the window that the
# zoom formulas give for those corners, which the next Render shows.
#
#   density_test.sh --scale RATIO --program VELDTRA --helper EXPECTED_PICTURES --kernel LIB
#                   --artifacts DIR
set -euo pipefail
# shellcheck source=SCRIPTDIR/display_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/display_lib.sh"

dt_parse_args "scale program helper kernel artifacts" "$@"
[[ $scale =~ ^[1-9][0-9]*(\.[0-9]+)?$ ]] || { echo "bad scale $scale" >&2; exit 2; }
DT_SCALE=$scale

dt_init "density-$scale" "$artifacts"
dt_load_layout "$helper"
size="${DT_DISP_WIDTH}x$DT_DISP_HEIGHT"
dt_log "PicDisp is $size pixels of the screen at a scale of $scale"

# The drag, in PicDisp's device pixels: pressed at the first point, released at the last; odd
# coordinates, which are no whole logical pixel at 1.5 or 2, over the edge of the set.
# shellcheck disable=SC2054
drag_points=(349,271 337,259 319,237 301,221)
drag_action=drag
for point in "${drag_points[@]}"; do drag_action+=":$point"; done

# The expected pictures, worked out by the window class at the same scale.
expected() { QT_SCALE_FACTOR=$scale "$helper" --kernel "$kernel" --out "$DT_WORK/$1" "${@:2}" ||
    dt_fail "the expected pictures could not be worked out"; }
expected blank
expected sized "size:$size" render
expected zoomed "size:$size" render "$drag_action" render
expected one-pixel-off "size:$size" render drag:350,272:302,222 render
[ "$(dt_image_size "$DT_WORK/sized-hidden.png")" = "$size" ] ||
    dt_fail "the expected saved picture is $(dt_image_size "$DT_WORK/sized-hidden.png"), not $size"
dt_same "$DT_WORK/sized-display.png" "$DT_WORK/sized-hidden.png" ||
    dt_fail "the expected display is not the saved picture pixel for pixel ($DT_DIFFERENT)"
! dt_same "$DT_WORK/zoomed-display.png" "$DT_WORK/one-pixel-off-display.png" ||
    dt_fail "corners one device pixel off give the same zoomed picture: the drag would prove nothing"

dt_start_x
dt_start_app "$program"
dt_wait 20 "PicDisp to show its plain background" dt_same_disp "$DT_WORK/blank-display.png"

# The display box's size, typed into the image fields, and Render.
dt_type_field "$DT_WIDTH_X" "$DT_WIDTH_Y" "$DT_DISP_WIDTH"
dt_type_field "$DT_HEIGHT_X" "$DT_HEIGHT_Y" "$DT_DISP_HEIGHT"
dt_click "$DT_RENDER_X" "$DT_RENDER_Y"
dt_pointer_away
dt_wait_disp_equals 60 "PicDisp after a render of its own size" "$DT_WORK/sized-display.png"

# Save: the screen's crop of PicDisp is the saved file, pixel for pixel.
save_dir=$DT_WORK/saved
mkdir -p "$save_dir"
dt_save_as "$save_dir/sized.bmp"
[ "$(head -c 2 "$save_dir/sized.bmp")" = BM ] || dt_fail "the saved file is not a BMP file"
dt_capture_disp "$DT_WORK/disp-saved.png" || dt_fail "no screenshot of PicDisp"
dt_require_same "PicDisp on screen against the saved BMP file" "$DT_WORK/disp-saved.png" "$save_dir/sized.bmp"

# The drag with the real pointer, through the X server, at odd device pixels.
dt_drag_on_disp "$DT_WORK/sized-display.png" "${drag_points[@]}"
dt_pointer_away
dt_wait_disp_equals 5 "PicDisp right after the release, with no outline left" "$DT_WORK/sized-display.png"

# The fields hold the window of those corners: Render shows it.
dt_click "$DT_RENDER_X" "$DT_RENDER_Y"
dt_pointer_away
dt_wait_disp_equals 60 "PicDisp after the zoom and Render" "$DT_WORK/zoomed-display.png"
dt_pass
