# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Shared by the install and package tests: checks on an installed copy of the program, made
# after display_lib.sh's dt_init and dt_load_layout.

# ip_check_desktop_entry DESKTOP PROGRAM APP_ID: the desktop entry is valid, without warnings
# (hints are passed on), runs PROGRAM by its name and shows the program's icon, named by APP_ID.
ip_check_desktop_entry()
{
    local desktop=$1 program=$2 appid=$3 exec_line icon
    command -v desktop-file-validate >/dev/null ||
        dt_fail "desktop-file-validate is not installed (package desktop-file-utils)"
    desktop-file-validate "$desktop" >"$DT_WORK/validate.log" 2>&1 ||
        { cat "$DT_WORK/validate.log" >&2; dt_fail "desktop-file-validate rejects $desktop"; }
    ! grep -q 'warning:' "$DT_WORK/validate.log" ||
        { cat "$DT_WORK/validate.log" >&2; dt_fail "desktop-file-validate warns about $desktop"; }
    grep 'hint:' "$DT_WORK/validate.log" | sed "s/^/[$DT_NAME] /" >&2 || true
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    [ "${exec_line%% *}" = "$(basename "$program")" ] ||
        dt_fail "the desktop entry runs \"$exec_line\", not the installed $(basename "$program")"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ "$icon" = "$appid" ] || dt_fail "the desktop entry shows the icon \"$icon\", not the program's own, $appid"
    dt_log "desktop entry valid, Exec=$exec_line, Icon=$icon"
}

# ip_icon_files DATADIR APP_ID SIZES: the program's icon files in the hicolor theme under
# DATADIR, one path a line, for SIZES (sizes in pixels, separated by commas).
ip_icon_files()
{
    local datadir=$1 appid=$2 size
    for size in ${3//,/ }; do
        printf '%s\n' "$datadir/icons/hicolor/${size}x${size}/apps/$appid.png"
    done
}

# ip_check_icons DATADIR APP_ID SIZES: the program's icon is installed in the hicolor theme under
# DATADIR at every one of SIZES, each file a PNG picture of its size. The largest is the render
# of the whole set in the program's start colours: its corners in the colour of the points that
# escape at once (131, 186, 14: grid value 250), a point within the main cardioid in that of
# the points that never escape (177, 35, 14: grid value 0).
ip_check_icons()
{
    local datadir=$1 appid=$2 sizes=$3 file size found largest=0 raw=$DT_WORK/largest-icon.rgba
    for size in ${sizes//,/ }; do
        file=$(ip_icon_files "$datadir" "$appid" "$size")
        [ -f "$file" ] || dt_fail "no icon of $size pixels at $file"
        found=$(identify -format '%m %wx%h' "$file" 2>/dev/null) || found=unreadable
        [ "$found" = "PNG ${size}x${size}" ] ||
            dt_fail "the icon $file is \"$found\", not a PNG picture of ${size}x${size} pixels"
        [ "$size" -gt "$largest" ] && largest=$size
    done
    file=$(ip_icon_files "$datadir" "$appid" "$largest")
    ip_magick "$file" -depth 8 "rgba:$raw" || dt_fail "$file could not be read"
    # Red, green and blue of pixel (x, y) of the largest icon.
    rgb() { od -An -tu1 -j $((($2 * largest + $1) * 4)) -N3 "$raw" | xargs; }
    found="$(rgb 0 0), $(rgb $((largest - 1)) 0), $(rgb 0 $((largest - 1))), $(rgb $((largest - 1)) $((largest - 1))); $(rgb $((largest * 3 / 5)) $((largest / 2)))"
    [ "$found" = "131 186 14, 131 186 14, 131 186 14, 131 186 14; 177 35 14" ] ||
        dt_fail "the icon $file does not show the set in the program's colours (corners; centre: $found)"
    dt_log "icons of $appid at ${sizes//,/, } pixels"
}

# ImageMagick's converter: magick where it is ImageMagick 7 (whose convert is deprecated), else
# ImageMagick 6's convert.
ip_magick()
{
    if command -v magick >/dev/null; then magick "$@"; else convert "$@"; fi
}

# ip_check_window_icon DATADIR APP_ID SIZES: the running program's main window carries the
# program's icon (the files of ip_icon_files) at each of SIZES, pixel for pixel: what the window
# manager and the task bar show for it under X11 (the property _NET_WM_ICON).
ip_check_window_icon()
{
    local datadir=$1 appid=$2 sizes=$3 file frames=() n=0
    # The whole property (-len), every value in decimal ($0+ is xprop's format, not the shell's).
    # shellcheck disable=SC2016
    timeout 20 xprop -len 100000000 -id "$DT_WID" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON \
        >"$DT_WORK/window-icon.txt" 2>&1 || dt_fail "the window's icon property could not be read"
    while read -r file; do
        n=$((n + 1))
        ip_magick "$file" -depth 8 "rgba:$DT_WORK/icon-$n.rgba" || dt_fail "$file could not be read"
        frames+=("$DT_WORK/icon-$n.rgba")
    done < <(ip_icon_files "$datadir" "$appid" "$sizes")
    python3 - "$DT_WORK/window-icon.txt" "${frames[@]}" >"$DT_WORK/window-icon.log" 2>&1 <<'PY' ||
import math
import sys
text = open(sys.argv[1]).read()
values = [int(v) for v in text.split("=", 1)[1].split(",")] if "=" in text else []
shown = {}
i = 0
while i + 2 <= len(values):
    width, height = values[i], values[i + 1]
    shown[(width, height)] = values[i + 2:i + 2 + width * height]
    i += 2 + width * height
faults = []
for path in sys.argv[2:]:
    data = open(path, "rb").read()
    size = math.isqrt(len(data) // 4)
    # The property holds one 32-bit value per pixel: alpha, red, green, blue from the top byte.
    expected = [data[k + 3] << 24 | data[k] << 16 | data[k + 1] << 8 | data[k + 2] for k in range(0, len(data), 4)]
    frame = shown.get((size, size))
    if frame is None:
        faults.append(f"no icon of {size} x {size}")
    elif frame != expected:
        faults.append(f"{size} x {size}: {sum(a != b for a, b in zip(frame, expected))} pixels differ")
print("window icon sizes: " + ", ".join(f"{w} x {h}" for w, h in sorted(shown)))
if faults:
    sys.exit("window icon: " + "; ".join(faults))
PY
        { cat "$DT_WORK/window-icon.log" >&2; dt_fail "the window does not carry the program's icon"; }
    sed "s/^/[$DT_NAME] /" "$DT_WORK/window-icon.log" >&2
}

# The kernel libraries that the running program has loaded, one path a line.
ip_loaded_kernels() { grep -o '/.*/libzorvakel\.so[^ ]*' "/proc/$DT_APP_PID/maps" | sort -u || true; }

# ip_check_renders PROGRAM LIBRARY HELPER KERNEL: on the private X server (started here),
# PROGRAM renders the default view as the build's KERNEL computes it, having loaded LIBRARY and
# no other kernel. Leaves the program running (dt_stop_app ends it) and the plain background in
# $DT_WORK/blank-display.png.
ip_check_renders()
{
    local program=$1 library=$2 helper=$3 kernel=$4 kernels
    "$helper" --kernel "$kernel" --out "$DT_WORK/blank" || dt_fail "the expected pictures could not be worked out"
    "$helper" --kernel "$kernel" --out "$DT_WORK/default" render || dt_fail "the expected pictures could not be worked out"
    dt_start_x
    dt_start_and_render "$program" "$DT_WORK/blank-display.png" "$DT_WORK/default-display.png" \
        "PicDisp of $program after Render"
    kernels=$(ip_loaded_kernels)
    [ "$kernels" = "$library" ] || dt_fail "$program loaded \"$kernels\", not just $library"
    dt_log "$program loaded $kernels"
}

# The error box of a render without the kernel: a dialog of the program, titled with the kind
# of error and the program's name, and owned by the main window. Sets error_box.
ip_find_error_box()
{
    local id
    for id in $(dt_other_windows); do
        [ "$(timeout 20 xdotool getwindowname "$id" 2>/dev/null)" = "Kernel library not available — Veldtra" ] || continue
        timeout 20 xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "# $(printf '0x%x' "$DT_WID")\$" || continue
        timeout 20 xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG || continue
        error_box=$id
        return 0
    done
    return 1
}
ip_error_box_closed() { ! ip_find_error_box; }

# ip_check_missing_kernel PROGRAM KERNEL: after ip_check_renders, PROGRAM, which has no kernel
# where it looks, shows the error box at Render instead of a picture, loads no kernel (not even
# the copy of KERNEL put in its working directory), and goes on once the box is closed.
ip_check_missing_kernel()
{
    local program=$1 kernels blank=$DT_WORK/blank-display.png
    cp "$2" "$DT_WORK/libzorvakel.so"
    dt_start_app "$program"
    dt_wait 20 "PicDisp to show its plain background" dt_same_disp "$blank"
    dt_click "$DT_RENDER_X" "$DT_RENDER_Y"
    dt_pointer_away
    dt_wait 30 "the error box of the render without a kernel" ip_find_error_box
    dt_log "error box $error_box: \"$(timeout 20 xdotool getwindowname "$error_box")\""
    timeout 30 import -window root "$DT_ARTIFACTS/error-box.png" || dt_fail "no screenshot of the error box"
    kernels=$(ip_loaded_kernels)
    [ -z "$kernels" ] || dt_fail "$program without its kernel loaded $kernels"

    dt_xdo windowfocus --sync "$error_box"
    dt_xdo key Return
    dt_wait 20 "the error box to close" ip_error_box_closed
    dt_wait 10 "PicDisp to show the plain background again" dt_same_disp "$blank"
    kill -0 "$DT_APP_PID" 2>/dev/null || dt_fail "the program ended after the error"
    rm -f "$DT_ARTIFACTS/error-box.png" "$DT_WORK/libzorvakel.so"
}
