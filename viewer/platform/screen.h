// SPDX-License-Identifier: MIT
// The screen's layout unit, the twip, in pixels.
#pragma once

namespace platform {

struct Screen {
    // The layout unit is the twip: 1440 to the inch, 15 to a pixel of a 96-dpi screen. A
    // screen of another density has 15 divided by its device pixel ratio (7.5 at a ratio of
    // 2), in single precision. The screen is the one that shows the active window (the
    // program's window while one of its commands runs), else one that shows a visible window
    // of the program, else the primary screen.
    static float TwipsPerPixelX();
    static float TwipsPerPixelY();
    static double devicePixelRatio();
};

} // namespace platform
