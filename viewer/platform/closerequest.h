// SPDX-License-Identifier: MIT
// Requests to close the program's window that come while a long computation holds the
// user-interface thread and lets only the window system's non-input work run (GridPump).
//
// Where the close request is not user input to Qt (Wayland, offscreen), it is handled during
// that work: the window gets its close event and closes. Under X11, Qt files the window
// manager's WM_DELETE_WINDOW message with the user input, which stays queued while such work
// runs; the request is then seen where Qt's event reader takes it from the X connection
// (x11closerequests.cpp) and counted as waiting until Qt handles it.
#pragma once

#include <memory>

class QWidget;

namespace platform {

// Watches one top-level window for requests to close it, from its creation to its end. Under
// X11 one window's requests are counted at a time: the program has one main window, and where
// there are more (tests), the one whose native window was created last.
class CloseWatch {
public:
    explicit CloseWatch(QWidget& window);
    ~CloseWatch();
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;

    // Whether the window has been asked to close: it received its close event, or the window
    // system's request waits, not yet handled, among the queued user input.
    bool requested() const;

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

} // namespace platform
