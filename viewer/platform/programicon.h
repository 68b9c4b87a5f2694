// SPDX-License-Identifier: MIT
// The program's icon, for its window.
#pragma once

#include <QIcon>

namespace platform {

// The copy of the icon named `name` (the program's desktop id) that is built into the program:
// the files :/icons/hicolor/SIZE/apps/NAME.png, at every size built in. The window shows it
// rather than the desktop's icon theme's copy, installed or not, so that it is the program's
// icon pixel for pixel at every size: the theme's lookup may serve one size scaled from the
// file of another (Qt serves 22 pixels from the 24-pixel file of the hicolor theme).
QIcon programIcon(const QString& name);

} // namespace platform
