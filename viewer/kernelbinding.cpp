// SPDX-License-Identifier: MIT
#include "kernelbinding.h"

#include "platform/lazysymbol.h"

#include <memory>

namespace kernelbinding {
namespace {

// The file name the default search looks for, both beside the program and in the installed folder.
const QString kLibraryFile = QStringLiteral("libzorvakel.so");

// Holds the LazySymbol built by the first bind(); setLibraryPaths empties it so that the next bind
// looks at the new paths.
std::unique_ptr<platform::LazySymbol>& symbol()
{
    static std::unique_ptr<platform::LazySymbol> lazy;
    return lazy;
}

QStringList& configuredPaths()
{
    static QStringList paths;
    return paths;
}

MandelbrotFn bound = nullptr;      // the library's function, once bound
MandelbrotFn overridden = nullptr; // a KernelOverride's function, while one is in force

} // namespace

QStringList libraryPaths()
{
    // An empty list means no paths were set: the program's own folder first, then the installed
    // layout's folder.
    if (configuredPaths().isEmpty())
        return platform::LazySymbol::besideProgram(kLibraryFile, QStringLiteral(VELDTRA_KERNEL_INSTALL_DIR));
    return configuredPaths();
}

void setLibraryPaths(const QStringList& paths)
{
    configuredPaths() = paths;
    // Dropping the symbol and the bound function makes the next kernel() bind again from the new
    // paths; an override in force stays.
    symbol().reset();
    bound = nullptr;
}

MandelbrotFn bind()
{
    if (!symbol())
        symbol() = std::make_unique<platform::LazySymbol>(QStringLiteral("The kernel library"),
                                                          libraryPaths(), "Mandelbrot");
    // If get() raises, bound keeps its earlier value, so kernel() calls bind() again next time.
    bound = reinterpret_cast<MandelbrotFn>(symbol()->get());
    return bound;
}

MandelbrotFn kernel()
{
    if (overridden)
        return overridden;
    return bound ? bound : bind();
}

// Keeping the previous override lets nested overrides restore in the reverse order of their
// creation.
KernelOverride::KernelOverride(MandelbrotFn function) : saved_(overridden)
{
    overridden = function;
}

KernelOverride::~KernelOverride()
{
    overridden = saved_;
}

} // namespace kernelbinding
