// SPDX-License-Identifier: MIT
// The window manager's requests to close one X window (WM_PROTOCOLS client messages carrying
// WM_DELETE_WINDOW), counted where Qt's event reader thread takes events from the X connection
// and again where Qt handles them. Their difference is the number of requests that wait in
// Qt's queues: while events are processed without user input, Qt holds such a request back
// with the clicks and key presses, before any of its handlers or event filters sees it.
#pragma once

#include <cstdint>

namespace platform::x11 {

// Counts the requests to close this X window from now on, in place of any window watched
// before; on the user-interface thread, while Qt's platform is xcb (elsewhere it does nothing).
void watchWindow(std::uint32_t window);

// Stops counting the requests to close this window, if it is the one watched.
void stopWatching(std::uint32_t window);

// Notes that Qt handles this X event (an xcb_generic_event_t); on the user-interface thread,
// from a native event filter.
void noteHandled(const void* event);

// Whether a request to close this window, the one watched, has come from the X server and Qt
// has not handled it yet.
bool closeWaiting(std::uint32_t window);

} // namespace platform::x11
