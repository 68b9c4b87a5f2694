// SPDX-License-Identifier: MIT
// Makes the program's icon at build time: a render of the set by the program itself (its window,
// its Render command, the kernel this program links, the colours of DrawFractal at the start
// values of the colour fields and the slider), written as PNG files in the layout of the hicolor
// icon theme:
//
//   veldtra_make_icon NAME OUTDIR SIZE...
//
// writes OUTDIR/hicolor/SIZExSIZE/apps/NAME.png for every SIZE. The largest size is the render
// itself, pixel for pixel; every smaller one is that render averaged down, so that the small
// sizes keep the set's outline where a render of a few pixels would only sample it.
#include "form1.h"
#include "kernelbinding.h"
#include "zorvakel.h"

#include "platform/conversions.h"
#include "platform/picturebox.h"
#include "platform/runtimeerror.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The window of the plane: the whole set, in a square. At 16 pixels any detail of the boundary
// turns into noise, while the outline of the cardioid with the round bulb on its left is still
// plain, and that outline is what says "Mandelbrot set". The square has the extent of the
// window the program opens with (2.5 x 2.5), moved right by 0.1: the default window ends at 0.5,
// where the cardioid (reaching 0.47) would touch the icon's edge, and what leaves the picture on
// the left is the last tenth of the antenna, a line one grid point wide that no small size shows.
constexpr double kRmin = -1.9;
constexpr double kRmax = 0.6;
constexpr double kImin = -1.25;
constexpr double kImax = 1.25;

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "veldtra_make_icon: %s\n", qPrintable(message));
    std::exit(2);
}

// The render at `size` x `size` pixels: the picture that Render leaves in PicHidden.
QImage renderSet(int size)
{
    form1 window;
    window.txtRmin->setText(platform::numberToText(kRmin));
    window.txtRmax->setText(platform::numberToText(kRmax));
    window.txtImin->setText(platform::numberToText(kImin));
    window.txtImax->setText(platform::numberToText(kImax));
    window.txtWidth->setText(platform::numberToText(size));
    window.txtHeight->setText(platform::numberToText(size));
    const kernelbinding::KernelOverride linkedKernel(&Mandelbrot);
    platform::runEventProcedure([&] { window.cmdRender_Click(); });
    QImage picture = window.PicHidden->image().convertToFormat(QImage::Format_RGB32);
    if (picture.size() != QSize(size, size))
        fail(QStringLiteral("the render is %1 x %2 pixels, not %3 x %3")
                 .arg(picture.width())
                 .arg(picture.height())
                 .arg(size));
    return picture;
}

void writePng(const QImage& image, const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        fail(QStringLiteral("cannot make the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "PNG");
    if (!writer.write(image))
        fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
    if (!file.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace

int main(int argc, char** argv)
{
    // The same icon wherever the build runs: headless, one picture pixel to one screen pixel.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a runtime folder of the user's session, which a build need not run in.
    const QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    for (const char* variable : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        qunsetenv(variable);
    QApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3)
        fail(QStringLiteral("usage: veldtra_make_icon NAME OUTDIR SIZE..."));
    const QString& name = args[0];
    const QDir out(args[1]);
    std::vector<int> sizes;
    for (const QString& text : args.mid(2)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 1 || size > 1024)
            fail(QStringLiteral("\"%1\" is not an icon size (1 to 1024 pixels)").arg(text));
        sizes.push_back(size);
    }

    platform::setErrorReporter([](const platform::RuntimeError& error) {
        fail(QStringLiteral("the render failed (%1): %2")
                 .arg(QLatin1String(platform::kindName(error.kind())), QString::fromUtf8(error.what())));
    });
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    const QImage render = renderSet(largest);
    for (const int size : sizes) {
        const QImage icon = size == largest
                                ? render
                                : render.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        writePng(icon, out.filePath(QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(name)));
    }
    return 0;
}
