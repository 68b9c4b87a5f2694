#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""What a desktop's window manager does to a program's window, done from a test on its own X
server, with the time the program takes to answer.

    window_manager.py ping WINDOW
        Sends the _NET_WM_PING of WM_PROTOCOLS to WINDOW and waits for the answer that the
        program sends back to the root window, as a window manager asks whether a program is
        hung. Prints "answered in N ms"; fails after 1 s without an answer.

    window_manager.py cover WINDOW LEFT TOP WIDTH HEIGHT
        Reads the screen in that rectangle of WINDOW's client area, maps a window of another
        colour over the whole of WINDOW, checks that it shows there, unmaps it, and waits for
        the rectangle to show what it showed before: the program has to repaint what was
        covered. Prints "repainted in N ms"; fails after 1 s.

    window_manager.py close WINDOW [PID]
        Sends WM_DELETE_WINDOW of WM_PROTOCOLS to WINDOW, as the close button of a window's
        title bar does. With PID, waits for that process, the program, to end (a process that
        has ended but is not yet reaped by its parent counts as ended): prints "ended in N ms";
        fails after 1 s.

Status 0 when the program answered in time, 1 when it did not, 2 on a wrong call.
"""
import sys
import time

from Xlib import X, Xatom, display, error
from Xlib.protocol import event

LIMIT_S = 1.0


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def client_message(dpy, window, *data):
    return event.ClientMessage(window=window, client_type=dpy.intern_atom("WM_PROTOCOLS"),
                               data=(32, list(data) + [0] * (5 - len(data))))


def ping(dpy, window):
    root = dpy.screen().root
    # The answer goes to the root window for the window manager, which selects one of these.
    root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
    net_wm_ping = dpy.intern_atom("_NET_WM_PING")
    stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
    dpy.sync()
    sent = time.monotonic()
    # As a window manager sends it: to the client that made the window (no event mask).
    window.send_event(client_message(dpy, window, net_wm_ping, stamp, window.id), event_mask=0)
    dpy.flush()
    while time.monotonic() - sent < LIMIT_S:
        while dpy.pending_events():
            e = dpy.next_event()
            if (e.type == X.ClientMessage and e.window == root and e.data[1][0] == net_wm_ping
                    and e.data[1][1] == stamp and e.data[1][2] == window.id):
                print("answered in %d ms" % ((time.monotonic() - sent) * 1000))
                return
        time.sleep(0.005)
    fail("no answer to _NET_WM_PING within %.0f s" % LIMIT_S)


def client_origin(dpy, window):
    origin = window.translate_coords(dpy.screen().root, 0, 0)
    return -origin.x, -origin.y


def grab(dpy, left, top, width, height):
    return dpy.screen().root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data


def cover(dpy, window, left, top, width, height):
    screen = dpy.screen()
    x, y = client_origin(dpy, window)
    geometry = window.get_geometry()
    area = (x + left, y + top, width, height)
    before = grab(dpy, *area)
    colour = screen.default_colormap.alloc_color(0xFFFF, 0, 0xFFFF).pixel
    cover_window = screen.root.create_window(
        x, y, geometry.width, geometry.height, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
        background_pixel=colour, override_redirect=True, event_mask=X.ExposureMask)
    cover_window.map()
    dpy.sync()
    deadline = time.monotonic() + 5
    while grab(dpy, *area) == before:
        if time.monotonic() > deadline:
            fail("the covering window did not show over the program's window")
        time.sleep(0.01)
    cover_window.unmap()
    cover_window.destroy()
    dpy.sync()
    uncovered = time.monotonic()
    while time.monotonic() - uncovered < LIMIT_S:
        if grab(dpy, *area) == before:
            print("repainted in %d ms" % ((time.monotonic() - uncovered) * 1000))
            return
        time.sleep(0.01)
    fail("what was covered was not repainted within %.0f s" % LIMIT_S)


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError):
        return False


def close(dpy, window, pid=None):
    message = client_message(dpy, window, dpy.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime)
    dpy.sync()
    sent = time.monotonic()
    window.send_event(message, event_mask=0)
    dpy.sync()
    if pid is None:
        return
    while time.monotonic() - sent < LIMIT_S:
        if not running(pid):
            print("ended in %d ms" % ((time.monotonic() - sent) * 1000))
            return
        time.sleep(0.005)
    fail("the program did not end within %.0f s of the request to close its window" % LIMIT_S)


def main(argv):
    commands = {"ping": (ping, [0]), "cover": (cover, [4]), "close": (close, [0, 1])}
    if len(argv) < 3 or argv[1] not in commands or len(argv) - 3 not in commands[argv[1]][1]:
        print(__doc__, file=sys.stderr)
        return 2
    function, _ = commands[argv[1]]
    dpy = display.Display()
    try:
        window = dpy.create_resource_object("window", int(argv[2], 0))
        function(dpy, window, *(int(a) for a in argv[3:]))
    except error.XError as e:
        fail("X error: %s" % e)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
