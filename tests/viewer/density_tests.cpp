// SPDX-License-Identifier: MIT
// The window on screens of other densities: the picture boxes in device pixels, the screen's
// twips per pixel, painting, the display step, and the zoom selection measured in device
// pixels. The same cases run at a device pixel ratio of 1 and, under QT_SCALE_FACTOR, of 1.25,
// 1.5, 1.75 and 2 (see CMakeLists.txt); ScreenMoveTest runs on two screens of different ratios.
#include "viewer_fixture.h"

#include "platform/conversions.h"
#include "platform/screen.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>

using namespace viewertest;

namespace {

// What the window's boxes are at a device pixel ratio: PicDisp's 4815 x 3615 twips and the
// preview's place, in the screen's pixels.
struct Density {
    double ratio;
    float twipsPerPixel;
    QSize display, preview;
};

constexpr Density kDensities[] = {
    {1.0, 15.0f, {321, 241}, {161, 121}},
    {1.25, 12.0f, {401, 301}, {201, 151}},
    {1.5, 10.0f, {482, 362}, {242, 182}},
    {1.75, 15.0f / 1.75f, {562, 422}, {282, 212}},
    {2.0, 7.5f, {642, 482}, {322, 242}},
};

const Density* densityOf(double ratio)
{
    for (const Density& d : kDensities)
        if (d.ratio == ratio)
            return &d;
    return nullptr;
}

// The image of a box as the window paints it on screen: the window grabbed at its device pixel
// ratio, cut to the box's device pixels.
QImage onScreen(QWidget& window, platform::PictureBox& box)
{
    const QImage grabbed = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return grabbed.copy(box.deviceGeometry());
}

class DensityTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        density = densityOf(f->devicePixelRatio());
        ASSERT_NE(density, nullptr) << "no expectations for a device pixel ratio of " << f->devicePixelRatio();
    }

    void setSize(QSize size)
    {
        setField(f->txtWidth, QString::number(size.width()));
        setField(f->txtHeight, QString::number(size.height()));
    }

    // A pointer event at `device`, a point in PicDisp's device pixels, delivered to the window as
    // the window system delivers it: in the window's logical pixels, which at a fractional
    // position keep the device pixel.
    void sendToWindow(QEvent::Type type, QPoint device, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPointF inWindow = QPointF(f->PicDisp->deviceGeometry().topLeft() + device) / f->devicePixelRatio();
        QMouseEvent event(type, inWindow, inWindow, f->mapToGlobal(inWindow), button, held, Qt::NoModifier);
        QApplication::sendEvent(f->windowHandle(), &event);
    }

    const Density* density = nullptr;
};

TEST_F(DensityTest, BoxesAndTwipsAreInTheScreensPixels)
{
    EXPECT_EQ(platform::Screen::TwipsPerPixelX(), density->twipsPerPixel);
    EXPECT_EQ(platform::Screen::TwipsPerPixelY(), density->twipsPerPixel);
    const struct {
        platform::PictureBox* box;
        QSize size;
    } boxes[] = {{f->PicDisp, density->display}, {f->PicSmall, density->preview}};
    for (const auto& [box, size] : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->ScaleWidth(), static_cast<float>(size.width()));
        EXPECT_EQ(box->ScaleHeight(), static_cast<float>(size.height()));
        EXPECT_EQ(box->image().size(), size);
        EXPECT_EQ(box->deviceGeometry().size(), size);
    }
}

// Painting sizes PicHidden to SnapWidth x SnapHeight pixels of the screen, through twips.
TEST_F(DensityTest, PaintSizesPicHiddenToTheSnapshot)
{
    for (const QSize size : {density->display, QSize(333, 201), QSize(320, 240), QSize(7, 3)}) {
        SCOPED_TRACE(size.width());
        setSize(size);
        render();
        EXPECT_EQ(f->PicHidden->image().size(), size);
        EXPECT_EQ(f->PicHidden->ScaleWidth(), static_cast<float>(size.width()));
        EXPECT_EQ(f->PicHidden->ScaleHeight(), static_cast<float>(size.height()));
        EXPECT_FALSE(f->PicHidden->isVisible());
    }
    EXPECT_TRUE(errors.empty());
}

// A render of the display box's own size is copied onto it pixel for pixel, and the window
// shows it so: one image pixel on one screen pixel, nothing blurred.
TEST_F(DensityTest, ARenderOfTheDisplaysSizeIsShownPixelForPixel)
{
    setSize(density->display);
    render();
    const QImage hidden = f->PicHidden->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(sameImage(f->PicDisp->image(), hidden));
    EXPECT_TRUE(sameImage(onScreen(*f, *f->PicDisp), hidden));
}

// A drag whose corners lie between the window's logical pixels at every ratio above 1 (odd,
// and no multiple of 3, 5 or 7) is measured in device pixels: the release writes the window the formulas give for
// those corners and the box's device size. The outline and the preview are drawn in device
// pixels too, and the release leaves no outline on screen.
TEST_F(DensityTest, ZoomIsMeasuredInDevicePixels)
{
    render();
    const QImage picture = f->PicDisp->image().copy();
    const QPoint first(221, 97), second(83, 31);

    sendToWindow(QEvent::MouseButtonPress, first, Qt::LeftButton, Qt::LeftButton);
    sendToWindow(QEvent::MouseMove, second, Qt::NoButton, Qt::LeftButton);

    const QImage& display = f->PicDisp->image();
    const QRgb black = qRgb(0, 0, 0);
    for (const QPoint p : {QPoint(83, 60), QPoint(221, 60), QPoint(150, 31), QPoint(150, 97)})
        EXPECT_EQ(display.pixel(p), black) << "outline at " << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(82, 60), QPoint(222, 60), QPoint(150, 30), QPoint(150, 98)})
        EXPECT_EQ(display.pixel(p), picture.pixel(p)) << "beside the outline at " << p.x() << "," << p.y();

    // The selection (83, 31) to (221, 97), magnified onto the preview's device pixels.
    const QSize preview = density->preview;
    QImage magnified(preview, QImage::Format_RGB32);
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            magnified.setPixel(x, y, picture.pixel(83 + x * 138 / preview.width(), 31 + y * 66 / preview.height()));
    EXPECT_TRUE(sameImage(f->PicSmall->image(), magnified));

    sendToWindow(QEvent::MouseButtonRelease, second, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(sameImage(onScreen(*f, *f->PicDisp), picture)) << "an outline is left on screen";

    const double w = density->display.width(), h = density->display.height();
    auto windowFor = [&](double x1, double x2, double y1, double y2) {
        return QStringList{platform::numberToText(-2.0 + 2.5 / w * x1), platform::numberToText(-2.0 + 2.5 / w * x2),
                           platform::numberToText(-1.25 + 2.5 / h * y1), platform::numberToText(-1.25 + 2.5 / h * y2)};
    };
    EXPECT_EQ(windowFields(), windowFor(83, 221, 31, 97));
    if (density->ratio != 1.0) {
        // Corners taken on the logical pixels the window has, or a width and height in them,
        // would give another window.
        auto logical = [&](int device) { return std::nearbyint(device / density->ratio) * density->ratio; };
        EXPECT_NE(windowFields(), windowFor(logical(83), logical(221), logical(31), logical(97)));
    }
    EXPECT_TRUE(errors.empty());
}

// The preview's device size is what the zoom stretches the selection onto, also for a
// selection of the whole display box.
TEST_F(DensityTest, ThePreviewIsFilledInDevicePixels)
{
    setSize(density->display);
    render();
    const QImage picture = f->PicDisp->image().copy();
    const QPoint corner(density->display.width(), density->display.height());
    sendToWindow(QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
    sendToWindow(QEvent::MouseMove, corner, Qt::NoButton, Qt::LeftButton);
    const QSize preview = density->preview;
    ASSERT_EQ(f->PicSmall->image().size(), preview);
    for (const QPoint p : {QPoint(0, 0), QPoint(preview.width() - 1, preview.height() - 1),
                           QPoint(preview.width() / 2, preview.height() / 3)}) {
        const QPoint source(p.x() * corner.x() / preview.width(), p.y() * corner.y() / preview.height());
        EXPECT_EQ(f->PicSmall->image().pixel(p), picture.pixel(source)) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(sameImage(onScreen(*f, *f->PicSmall), f->PicSmall->image()));
    sendToWindow(QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(windowFields(), (QStringList{QStringLiteral("-2"), QStringLiteral("0.5"),
                                           QStringLiteral("-1.25"), QStringLiteral("1.25")}));
    EXPECT_TRUE(errors.empty());
}

// ---- A move to a screen of another ratio ------------------------------------------------------

// Runs on two screens, the first of ratio 1, the second of ratio 2 (two_screens.json).
class ScreenMoveTest : public DensityTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with two_screens.json";
        ASSERT_EQ(f->devicePixelRatio(), 1.0);
    }

    // Moves the window onto `screen`, as a user drags it there; skips the test where the
    // platform of this Qt does not give the window the new screen's device pixel ratio.
    void moveTo(int screen)
    {
        QScreen* target = QGuiApplication::screens().at(screen);
        f->windowHandle()->setScreen(target);
        QCoreApplication::processEvents();
        if (f->devicePixelRatio() != target->devicePixelRatio()) {
            f->move(target->geometry().topLeft() + QPoint(40, 40));
            QCoreApplication::processEvents();
        }
        if (f->devicePixelRatio() != target->devicePixelRatio())
            GTEST_SKIP() << "this Qt's offscreen platform leaves the window's device pixel ratio at "
                         << f->devicePixelRatio() << " on a screen of ratio " << target->devicePixelRatio();
        density = densityOf(f->devicePixelRatio());
        ASSERT_NE(density, nullptr);
    }
};

// The display and the preview take the device pixels of the new screen and show the last
// picture stretched to them until the next render; the full-size picture is kept as it was.
TEST_F(ScreenMoveTest, BoxesAreSizedAnewAndTheFullSizePictureIsKept)
{
    render();
    const QImage shown = f->PicDisp->image().copy();
    const QImage full = f->PicHidden->image().copy();

    moveTo(1);
    if (IsSkipped())
        return;
    ASSERT_EQ(density->ratio, 2.0);
    EXPECT_EQ(platform::Screen::TwipsPerPixelX(), 7.5f);
    EXPECT_EQ(f->PicDisp->image().size(), density->display);
    EXPECT_EQ(f->PicSmall->image().size(), density->preview);
    EXPECT_TRUE(sameImage(f->PicDisp->image(), shown.scaled(density->display, Qt::IgnoreAspectRatio,
                                                            Qt::FastTransformation)));
    EXPECT_TRUE(sameImage(onScreen(*f, *f->PicDisp), f->PicDisp->image()));
    EXPECT_TRUE(sameImage(f->PicHidden->image(), full)) << "the picture that Save writes is kept";

    setSize(density->display);
    render();
    EXPECT_EQ(f->PicHidden->image().size(), density->display);
    EXPECT_TRUE(sameImage(onScreen(*f, *f->PicDisp), f->PicHidden->image()));

    const QImage big = f->PicHidden->image().copy();
    moveTo(0);
    if (IsSkipped())
        return;
    EXPECT_EQ(f->PicDisp->image().size(), density->display);
    EXPECT_TRUE(sameImage(f->PicHidden->image(), big));
    EXPECT_TRUE(errors.empty());
}

// A screen change in the middle of a drag ends in a selection like any other.
TEST_F(ScreenMoveTest, ADragAcrossAScreenChangeEndsInASelection)
{
    render();
    sendToWindow(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    sendToWindow(QEvent::MouseMove, QPoint(100, 80), Qt::NoButton, Qt::LeftButton);
    moveTo(1);
    if (IsSkipped())
        return;
    sendToWindow(QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::LeftButton);
    sendToWindow(QEvent::MouseButtonRelease, QPoint(300, 200), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(f->ZoomPending);
    EXPECT_EQ(f->SelX1, 10);
    EXPECT_EQ(f->SelX2, 300);
    EXPECT_EQ(f->PicDisp->image().size(), density->display);
    EXPECT_TRUE(errors.empty());
}

} // namespace
