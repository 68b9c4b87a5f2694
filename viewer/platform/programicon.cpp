// SPDX-License-Identifier: MIT
#include "programicon.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QIcon programIcon(const QString& name)
{
    // Stays a null icon when no size directory has a file for this name.
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons/hicolor"));
    for (const QString& size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = sizes.filePath(QStringLiteral("%1/apps/%2.png").arg(size, name));
        // A size directory without this name's file is skipped, so the icon gets only files that
        // exist.
        if (QFileInfo(file).isFile())
            icon.addFile(file);
    }
    return icon;
}

} // namespace platform
