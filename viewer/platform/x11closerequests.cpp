// SPDX-License-Identifier: MIT
//
// How a close request reaches the program while its grid is computed, under X11.
//
// The window manager asks a window to close with a WM_PROTOCOLS client message carrying
// WM_DELETE_WINDOW. Qt's xcb platform counts that message as user input: while events are
// processed with QEventLoop::ExcludeUserInputEvents, as during the grid, Qt moves it to a
// private list of held-back input, with the clicks and key presses, before any handler or
// native event filter sees it; it is handled at the next processing of all events.
//
// Qt's xcb platform reads the X connection on a thread of its own, which takes every event from
// libxcb with xcb_wait_for_event and xcb_poll_for_queued_event. This program defines those
// functions itself (and xcb_poll_for_event, in case a Qt version reads with it) and exports
// them from its executable (see viewer/CMakeLists.txt), so the dynamic linker binds Qt's calls
// to them: each calls libxcb's own function (the next definition, dlsym RTLD_NEXT), counts the
// event if it is a close request for the watched window, and returns the event unchanged. Qt
// then goes on exactly as without them. A native event filter counts the requests that Qt
// handles; a request counted by the reader and not yet handled waits in Qt's queues. This
// sees every request as it arrives, with no window in which one could slip past (a look into
// Qt's queue would miss an event that arrives between the look and Qt's own taking), changes
// no event and uses no private interface of Qt.
//
// Only the watched window's requests count: a close of a dialog is a request to another
// window. Outside a long computation nobody asks closeWaiting(), and Qt handles the request
// as always.
#include "x11closerequests.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace platform::x11 {
namespace {

// Written on the user-interface thread, read on Qt's event reader thread.
std::atomic<xcb_connection_t*> watchedConnection{nullptr};
std::atomic<xcb_window_t> watchedWindow{0};
std::atomic<xcb_atom_t> wmProtocols{XCB_ATOM_NONE};
std::atomic<xcb_atom_t> wmDeleteWindow{XCB_ATOM_NONE};
// Requests for the watched window taken from the connection (reader thread) and handled by Qt
// (user-interface thread).
std::atomic<std::uint64_t> arrived{0};
std::uint64_t handled = 0;

bool isCloseRequest(const xcb_generic_event_t* event)
{
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    const xcb_window_t window = watchedWindow.load(std::memory_order_relaxed);
    const xcb_atom_t protocols = wmProtocols.load(std::memory_order_relaxed);
    return window != 0 && protocols != XCB_ATOM_NONE && message->window == window && message->format == 32 &&
           message->type == protocols &&
           message->data.data32[0] == wmDeleteWindow.load(std::memory_order_relaxed);
}

xcb_generic_event_t* observe(xcb_connection_t* connection, xcb_generic_event_t* event)
{
    if (event && connection == watchedConnection.load(std::memory_order_relaxed) && isCloseRequest(event))
        arrived.fetch_add(1, std::memory_order_release);
    return event;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// libxcb's own definition of the function `name`: the one after this executable's.
template <typename Function>
Function nextDefinition(const char* name)
{
    void* symbol = ::dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "veldtra: libxcb's %s was not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

} // namespace

void watchWindow(std::uint32_t window)
{
    xcb_connection_t* connection = nullptr;
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        connection = x11->connection();
    if (!connection || window == 0)
        return;
    if (wmProtocols.load(std::memory_order_relaxed) == XCB_ATOM_NONE) {
        wmDeleteWindow.store(internAtom(connection, "WM_DELETE_WINDOW"), std::memory_order_relaxed);
        wmProtocols.store(internAtom(connection, "WM_PROTOCOLS"), std::memory_order_relaxed);
    }
    watchedConnection.store(connection, std::memory_order_relaxed);
    watchedWindow.store(window, std::memory_order_relaxed);
    // Requests counted for a window watched before are not this window's.
    handled = arrived.load(std::memory_order_acquire);
}

void stopWatching(std::uint32_t window)
{
    if (window != 0 && watchedWindow.load(std::memory_order_relaxed) == window)
        watchedWindow.store(0, std::memory_order_relaxed);
}

void noteHandled(const void* event)
{
    if (isCloseRequest(static_cast<const xcb_generic_event_t*>(event)))
        ++handled;
}

bool closeWaiting(std::uint32_t window)
{
    return window != 0 && watchedWindow.load(std::memory_order_relaxed) == window &&
           arrived.load(std::memory_order_acquire) > handled;
}

} // namespace platform::x11

// The functions through which Qt's event reader takes events from libxcb (see the top of this
// file). Exported from the executable, they come before libxcb's in the dynamic linker's order.
extern "C" {

xcb_generic_event_t* xcb_wait_for_event(xcb_connection_t* connection)
{
    static const auto next = platform::x11::nextDefinition<decltype(&xcb_wait_for_event)>("xcb_wait_for_event");
    return platform::x11::observe(connection, next(connection));
}

xcb_generic_event_t* xcb_poll_for_queued_event(xcb_connection_t* connection)
{
    static const auto next =
        platform::x11::nextDefinition<decltype(&xcb_poll_for_queued_event)>("xcb_poll_for_queued_event");
    return platform::x11::observe(connection, next(connection));
}

xcb_generic_event_t* xcb_poll_for_event(xcb_connection_t* connection)
{
    static const auto next = platform::x11::nextDefinition<decltype(&xcb_poll_for_event)>("xcb_poll_for_event");
    return platform::x11::observe(connection, next(connection));
}

} // extern "C"
