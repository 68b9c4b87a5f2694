// SPDX-License-Identifier: MIT
#include "lazysymbol.h"

#include "runtimeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

LazySymbol::LazySymbol(QString library, QStringList candidatePaths, const char* symbol)
    : libraryName_(std::move(library)), candidates_(std::move(candidatePaths)), symbol_(symbol)
{
}

QStringList LazySymbol::besideProgram(const QString& fileName, const QString& installedDir)
{
    // For a program in <prefix>/bin and installedDir lib/t/veldtra, this gives <prefix>/bin/F,
    // then <prefix>/lib/t/veldtra/F after cleanPath.
    const QDir programDir(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(programDir.filePath(fileName)),
            QDir::cleanPath(programDir.filePath(QStringLiteral("../%1/%2").arg(installedDir, fileName)))};
}

void LazySymbol::bind()
{
    QString path;
    // The first path that names a regular file is used; the later ones are not tried, even if that
    // one fails to load.
    for (const QString& candidate : candidates_) {
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    // When no file is found, the message lists every path tried, one per line.
    if (path.isEmpty())
        raiseError(ErrorKind::BindingError,
              QStringLiteral("%1 was not found. It was looked for as:\n%2")
                  .arg(libraryName_, candidates_.join(u'\n')));
    library_.setFileName(path);
    if (!library_.load())
        raiseError(ErrorKind::BindingError, QStringLiteral("%1 \"%2\" could not be loaded: %3")
                                           .arg(libraryName_, path, library_.errorString()));
    void* address = reinterpret_cast<void*>(library_.resolve(symbol_));
    if (!address) {
        // The reason is read before unload(), which could replace the error string.
        const QString reason = library_.errorString();
        library_.unload();
        raiseError(ErrorKind::BindingError,
              QStringLiteral("%1 \"%2\" has no function \"%3\": %4")
                  .arg(libraryName_, path, QLatin1String(symbol_), reason));
    }
    // address_ is set only here, after a successful resolve, so after any raise get() calls bind()
    // again.
    address_ = address;
}

} // namespace platform
