// SPDX-License-Identifier: MIT
#include "screen.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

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
    // The ratio that the window's widgets, the picture boxes among them, are drawn at.
    if (const QWidget* window = QApplication::activeWindow())
        return window->devicePixelRatio();
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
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
