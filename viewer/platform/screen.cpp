// SPDX-License-Identifier: MIT
#include "screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace platform {
namespace {

constexpr float kTwipsPerPixelAt96Dpi = 15.0f;

float twipsPerPixel()
{
    return kTwipsPerPixelAt96Dpi / static_cast<float>(Screen::devicePixelRatio());
}

} // namespace

double Screen::devicePixelRatio()
{
    if (const QWindow* window = QGuiApplication::focusWindow())
        return window->devicePixelRatio();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 1.0;
}

float Screen::TwipsPerPixelX()
{
    return twipsPerPixel();
}

float Screen::TwipsPerPixelY()
{
    return twipsPerPixel();
}

} // namespace platform
