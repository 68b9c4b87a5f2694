#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Drives the program's window through its accessibility interface (AT-SPI), as a screen
reader or voice control does, on the accessibility bus of the session it runs in.

    atspi_drive.py PID window          the application of process PID shows its window "Veldtra"
    atspi_drive.py PID set NAME TEXT   types TEXT into the text field named NAME (replacing it)
    atspi_drive.py PID press NAME      presses the push button named NAME
    atspi_drive.py PID status          prints the status line (the label after "Current process:")

Exits 0 on success, 1 when the window, the control or its interface is not (yet) there, with
the reason on standard error; the caller polls.
"""
import sys

import pyatspi


def fail(message):
    print(f"atspi_drive: {message}", file=sys.stderr)
    sys.exit(1)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    fail(f"no application of process {pid} on the accessibility bus")


def main_window(pid):
    for child in application(pid):
        if child is not None and child.name == "Veldtra":
            return child
    fail("the application has no window named Veldtra")


def control(pid, role, kind, name):
    for child in main_window(pid):
        if child is not None and child.getRole() == role and child.name == name:
            return child
    fail(f"the window has no {kind} named {name!r}")


def set_text(pid, name, text):
    field = control(pid, pyatspi.ROLE_TEXT, "text field", name)
    field.queryEditableText().setTextContents(text)
    shown = field.queryText().getText(0, -1)
    if shown != text:
        fail(f"the field {name} holds {shown!r}, not {text!r}")


def press(pid, name):
    button = control(pid, pyatspi.ROLE_PUSH_BUTTON, "push button", name)
    if not button.getState().contains(pyatspi.STATE_ENABLED):
        fail(f"the button {name} is disabled")
    actions = button.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i).lower() in ("press", "click"):
            if not actions.doAction(i):
                fail(f"the button {name} refused its action {actions.getName(i)!r}")
            return
    fail(f"the button {name} offers no press action")


def status(pid):
    children = [c for c in main_window(pid) if c is not None]
    for i, child in enumerate(children):
        if child.getRole() == pyatspi.ROLE_LABEL and child.name == "Current process:" and i + 1 < len(children):
            print(children[i + 1].name)
            return
    fail("the window has no status line")


def main(argv):
    if len(argv) < 3:
        fail(__doc__)
    pid, command, args = int(argv[1]), argv[2], argv[3:]
    if command == "window" and not args:
        main_window(pid)
    elif command == "set" and len(args) == 2:
        set_text(pid, *args)
    elif command == "press" and len(args) == 1:
        press(pid, args[0])
    elif command == "status" and not args:
        status(pid)
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
