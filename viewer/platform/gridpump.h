// SPDX-License-Identifier: MIT
// The window system's work that is not user input, let run while a long computation holds the
// user-interface thread: paints and exposes, the window manager's ping, timers. The desktop
// then sees a live window that repaints, answers and can be closed, while the computation
// still handles no user input and no field changes under it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

class QWidget;

namespace platform {

// While it lives, run() processes the pending events other than user input. Qt keeps mouse,
// keyboard and wheel input queued, in order, for the next processing of all events (DoEvents).
// What could still change a field of `window` or run one of its event procedures is held back
// as well, from construction to destruction:
// - input-method events (a text committed by an input method for keys pressed before) are
//   kept, in order, and posted again when the pump ends, ahead of the queued input;
// - drags over the window's widgets are refused, so nothing is dropped into a field;
// - timer events of the window's widgets (a held slider's repeated steps, a button's animated
//   click) are dropped: such timers fire again once the pump has ended.
// When it ends, the event loop is woken, so that the input it kept queued is handled at the
// next processing of events, whichever comes next (DoEvents, an error box, the event loop).
class GridPump {
public:
    explicit GridPump(QWidget& window);
    ~GridPump();
    GridPump(const GridPump&) = delete;
    GridPump& operator=(const GridPump&) = delete;

    // Asked at every step of the computation: true once about 16 ms of computing have passed
    // since the last run(). Looks at the clock only every so many steps: the stride doubles,
    // up to 64, while the steps between two looks take under half a millisecond, and falls
    // back to 1 where they took over two; cheap steps pay for almost no clock, and costly ones
    // are looked at after each.
    bool due() noexcept { return --stepsUntilClock_ <= 0 && clockSaysDue(); }

    // Processes the pending events other than user input.
    void run();

private:
    using Clock = std::chrono::steady_clock;
    bool clockSaysDue() noexcept;

    class Hold;
    std::unique_ptr<Hold> hold_;
    std::int32_t stride_ = 1;
    std::int32_t stepsUntilClock_ = 1;
    Clock::time_point lastLook_;
    Clock::time_point lastRun_;
    bool ran_ = false;
};

} // namespace platform
