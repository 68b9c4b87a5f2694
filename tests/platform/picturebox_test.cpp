// SPDX-License-Identifier: MIT
// Picture boxes: the persistent image and its size, Cls, Line, Refresh, and the mouse events.
#include "platform/picturebox.h"
#include "test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <set>
#include <utility>
#include <vector>

namespace platform {
namespace {

using test::PaintCounter;
using test::raised;
using Point = std::pair<int, int>;

// A distinct value for every pixel, so any misplaced pixel shows.
QRgb patternAt(int x, int y)
{
    return qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71) & 0xFF, (x ^ y) & 0xFF);
}

// Writes the pattern straight into the device context's surface rather than through the box's own
// drawing calls, covering every pixel of whatever size the surface has now, so later checks can
// tell which pixels a resize, Cls or Line kept.
void paintPattern(PictureBox& box)
{
    QImage* surface = box.hDC()->surface;
    for (int y = 0; y < surface->height(); ++y)
        for (int x = 0; x < surface->width(); ++x)
            surface->setPixel(x, y, patternAt(x, y));
}

// Collects the coordinates of every pixel whose QRgb equals colour exactly, alpha bits included. A
// set makes the result independent of scan order, so it compares directly with a set of expected
// points.
std::set<Point> pixelsOf(const QImage& image, QRgb colour)
{
    std::set<Point> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                found.insert({x, y});
    return found;
}

// ---- Size ----------------------------------------------------------------------------------

TEST(PictureBoxSize, ImageFollowsTheWidgetAlsoWhileHidden)
{
    // The box has no parent and is never shown; the assertion makes sure the resizes below run
    // without any show or paint event.
    PictureBox box;
    ASSERT_FALSE(box.isVisible());
    // The sizes include a tall, narrow box and the smallest non-empty one.
    for (const QSize size : {QSize(50, 30), QSize(320, 240), QSize(7, 300), QSize(1, 1)}) {
        box.resize(size);
        EXPECT_EQ(box.image().size(), size);
        EXPECT_EQ(box.ScaleWidth(), static_cast<float>(size.width()));
        EXPECT_EQ(box.ScaleHeight(), static_cast<float>(size.height()));
        // The image, the device context's surface and the image handle are three views that must
        // all change size together; any of them keeping its old buffer would fail here.
        EXPECT_EQ(box.hDC()->surface->size(), size) << "the device context draws into the image";
        EXPECT_EQ(box.imageHandle()->image->size(), size);
    }
}

TEST(PictureBoxSize, ImageFollowsTheWidgetWhileShown)
{
    QWidget window;
    window.resize(400, 300);
    PictureBox box(&window);
    window.show();
    // Waiting for exposure makes the resize below happen on a shown widget, unlike the hidden box
    // above.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box.resize(123, 45);
    EXPECT_EQ(box.image().size(), QSize(123, 45));
    // The image keeps 32-bit RGB after a resize while shown.
    EXPECT_EQ(box.image().format(), QImage::Format_RGB32);
}

struct TwipsCase {
    float widthTwips, heightTwips;
    QSize pixels;
};

class PictureBoxTwips : public ::testing::TestWithParam<TwipsCase> {};

TEST_P(PictureBoxTwips, FifteenTwipsToThePixel)
{
    // Each case sets the outer width and height in twips and gives the pixel size the box must end
    // with.
    const TwipsCase& c = GetParam();
    PictureBox box;
    box.setOuterWidthTwips(c.widthTwips);
    box.setOuterHeightTwips(c.heightTwips);
    EXPECT_EQ(box.size(), c.pixels);
    // A zero dimension leaves a null image and zero scale sizes rather than an image of zero
    // width.
    if (c.pixels.isEmpty()) {
        EXPECT_TRUE(box.image().isNull());
        EXPECT_EQ(box.ScaleWidth(), 0.0f);
        EXPECT_EQ(box.ScaleHeight(), 0.0f);
    } else {
        EXPECT_EQ(box.image().size(), c.pixels);
        EXPECT_EQ(box.ScaleWidth(), static_cast<float>(c.pixels.width()));
        EXPECT_EQ(box.ScaleHeight(), static_cast<float>(c.pixels.height()));
    }
}

// Sizes round to the nearest pixel: 4807 / 15 = 320.47 gives 320 and 3608 / 15 = 240.53 gives 241.
// With a width of 0 the widget is 0 x 240, which QSize counts as empty.
INSTANTIATE_TEST_SUITE_P(PictureBox, PictureBoxTwips,
                         ::testing::Values(TwipsCase{4800.0f, 3600.0f, QSize(320, 240)},
                                           TwipsCase{4815.0f, 3615.0f, QSize(321, 241)},
                                           TwipsCase{15.0f, 15.0f, QSize(1, 1)},
                                           TwipsCase{4807.0f, 3608.0f, QSize(320, 241)},
                                           TwipsCase{0.0f, 3600.0f, QSize(0, 240)}));

class PictureBoxBadTwips : public ::testing::TestWithParam<float> {};

// The box is 320 x 240 and patterned before each bad value is tried, first as a width and then as
// a height, on the same box.
TEST_P(PictureBoxBadTwips, RaiseInvalidPropertyValueAndKeepTheBox)
{
    PictureBox box;
    box.setOuterWidthTwips(4800.0f);
    box.setOuterHeightTwips(3600.0f);
    paintPattern(box);
    const QImage before = box.image().copy();

    for (const bool width : {true, false}) {
        const auto error = raised([&] {
            if (width)
                box.setOuterWidthTwips(GetParam());
            else
                box.setOuterHeightTwips(GetParam());
        });
        ASSERT_TRUE(error) << (width ? "width " : "height ") << GetParam();
        EXPECT_EQ(error->kind(), ErrorKind::InvalidPropertyValue);
    }
    // Neither rejected call may change the size or any pixel.
    EXPECT_EQ(box.size(), QSize(320, 240));
    EXPECT_EQ(box.image(), before);
}

// The values are negative (fractional ones included), NaN, both infinities, and a finite 1e30 far
// beyond any widget size.
INSTANTIATE_TEST_SUITE_P(PictureBox, PictureBoxBadTwips,
                         ::testing::Values(-15.0f, -4800.0f, -1.0f, -0.5f,
                                           std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(), 1e30f));

TEST(PictureBoxSize, AnImageTooLargeToAllocateRaisesOutOfMemoryAndKeepsTheBox)
{
    PictureBox box;
    box.setInnerSize(40, 30);
    paintPattern(box);
    const QImage before = box.image().copy();
    // QWIDGETSIZE_MAX in both directions asks for an image that cannot be allocated; the error
    // must be OutOfMemory and the 40 x 30 box and its pixels must stay as they were.
    const auto error = raised([&] { box.setInnerSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::OutOfMemory);
    EXPECT_EQ(box.size(), QSize(40, 30));
    EXPECT_EQ(box.image(), before);
}

TEST(PictureBoxSize, ResizingKeepsTheOverlapOfTheOldPixels)
{
    PictureBox box;
    box.setOuterWidthTwips(60 * 15.0f);
    box.setOuterHeightTwips(40 * 15.0f);
    paintPattern(box);
    const QRgb background = box.backColor().rgb();

    // The sizes grow both sides, then shrink the width while growing the height, then the reverse.
    // Each step is checked against the image just before it, so pixels lost in one step come back
    // as background in the next.
    for (const QSize size : {QSize(90, 50), QSize(30, 45), QSize(75, 20)}) {
        const QImage old = box.image().copy();
        box.setOuterWidthTwips(size.width() * 15.0f);
        box.setOuterHeightTwips(size.height() * 15.0f);
        const QImage& now = box.image();
        ASSERT_EQ(now.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // The old image stays anchored at the top left; only the part inside both sizes is
                // kept.
                const bool overlap = x < old.width() && y < old.height();
                ASSERT_EQ(now.pixel(x, y), overlap ? old.pixel(x, y) : background)
                    << "at " << x << "," << y << " after resizing to " << size.width() << "x" << size.height();
            }
    }
}

// ---- Cls -----------------------------------------------------------------------------------

class PictureBoxCls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every Cls test starts from a 32 x 24 box; the background colour is read once for all of
        // them.
        box.setInnerSize(32, 24);
        background = box.backColor().rgb();
    }

    QImage pattern(QSize size, QImage::Format format)
    {
        // The pattern is shifted by (3, 5) against the one paintPattern writes.
        QImage image(size, format);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, patternAt(x + 3, y + 5));
        return image;
    }

    PictureBox box;
    QRgb background = 0;
};

TEST_F(PictureBoxCls, FillsWithTheBackgroundColourWithoutAPicture)
{
    paintPattern(box);
    box.Cls();
    // With no picture set, all 32 x 24 = 768 pixels must take the background colour.
    EXPECT_EQ(pixelsOf(box.image(), background).size(), 32u * 24u);
}

TEST_F(PictureBoxCls, RestoresThePictureExactlyEveryTime)
{
    const QImage picture = pattern(QSize(32, 24), QImage::Format_RGB32);
    box.setPicture(picture);
    // Each round draws over the box with Line and with direct writes before Cls, so the picture
    // Cls restores must be stored apart from the image being drawn on.
    for (int round = 0; round < 3; ++round) {
        box.Line(0, 0, 31, 23, 0x00FFFFFF);
        paintPattern(box);
        box.Cls();
        ASSERT_EQ(box.image(), picture) << "round " << round;
    }
    // Drawing after Cls changes the box, never the picture it restores.
    box.Line(0, 5, 31, 5, 0x000000FF);
    box.Cls();
    EXPECT_EQ(box.image(), picture);
}

TEST_F(PictureBoxCls, RestoresAPictureOfAnotherFormatPixelForPixel)
{
    // The picture is ARGB32 while the box keeps RGB32, so Cls must convert it rather than copy its
    // bytes.
    const QImage picture = pattern(QSize(32, 24), QImage::Format_ARGB32);
    box.setPicture(picture);
    paintPattern(box);
    box.Cls();
    EXPECT_EQ(box.image().format(), QImage::Format_RGB32) << "the device layer needs 32-bit RGB";
    EXPECT_EQ(box.image(), picture.convertToFormat(QImage::Format_RGB32));
}

TEST_F(PictureBoxCls, ASmallerPictureLeavesTheRestInTheBackgroundColour)
{
    const QImage picture = pattern(QSize(10, 8), QImage::Format_RGB32);
    // A 10 x 8 picture goes to the top left corner of the 32 x 24 box.
    box.setPicture(picture);
    paintPattern(box);
    box.Cls();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(box.image().pixel(x, y), x < 10 && y < 8 ? picture.pixel(x, y) : background)
                << x << "," << y;
}

TEST_F(PictureBoxCls, ThePictureTakenFromTheBoxSurvivesLaterDrawing)
{
    // The zoom selection keeps the box's own image as its picture and draws over it.
    paintPattern(box);
    const QImage original = box.image().copy();
    // The picture is set from the box's own image, and both a Line and a direct surface write
    // follow; Cls must still give back the pixels as they were when the picture was set.
    box.setPicture(box.image());
    box.Line(0, 0, 31, 0, 0x00000000);
    box.hDC()->surface->setPixel(5, 5, qRgb(1, 2, 3));
    box.Cls();
    EXPECT_EQ(box.image(), original);
}

// ---- Line ----------------------------------------------------------------------------------

struct LineCase {
    // name becomes the test's name; expected lists every pixel the line must set.
    const char* name;
    float x1, y1, x2, y2;
    std::vector<Point> expected;
};

// Both ends are inclusive, so row(3, 2, 6) gives five points.
std::vector<Point> row(int y, int from, int to)
{
    std::vector<Point> points;
    for (int x = from; x <= to; ++x)
        points.push_back({x, y});
    return points;
}

std::vector<Point> column(int x, int from, int to)
{
    std::vector<Point> points;
    for (int y = from; y <= to; ++y)
        points.push_back({x, y});
    return points;
}

class PictureBoxLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PictureBoxLine, DrawsTheOnePixelLineIncludingBothEnds)
{
    const LineCase& c = GetParam();
    PictureBox box;
    // A 10 x 8 box has 80 pixels, which the background count below relies on.
    box.setInnerSize(10, 8);
    box.Cls();
    const QRgb background = box.backColor().rgb();
    // With 0x00BBGGRR order, 0x00336699 has red 0x99, green 0x66 and blue 0x33.
    box.Line(c.x1, c.y1, c.x2, c.y2, 0x00336699);
    const QRgb drawn = qRgb(0x99, 0x66, 0x33); // 0x00BBGGRR
    const std::set<Point> expected(c.expected.begin(), c.expected.end());
    EXPECT_EQ(pixelsOf(box.image(), drawn), expected);
    // Every pixel not on the line must still be background, so the line draws nothing besides its
    // expected points.
    EXPECT_EQ(pixelsOf(box.image(), background).size(), 80u - expected.size());
}

// Shallow runs from (0, 0) to (6, 2): one pixel in each of 7 columns. BelowTheBox uses y = 8, one
// row past the last row 7, so nothing is drawn. In FractionalCoordinatesRound, 1.4 rounds to 1,
// 3.4 to 3 and 2.6 to 3, giving row 3 from x 1 to 3. Clipped lines keep only their pixels inside
// the box.
INSTANTIATE_TEST_SUITE_P(
    PictureBox, PictureBoxLine,
    ::testing::Values(
        LineCase{"Horizontal", 2, 3, 6, 3, row(3, 2, 6)},
        LineCase{"HorizontalBackwards", 6, 3, 2, 3, row(3, 2, 6)},
        LineCase{"Vertical", 4, 1, 4, 6, column(4, 1, 6)},
        LineCase{"Diagonal", 0, 0, 7, 7, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        LineCase{"AntiDiagonalBackwards", 7, 0, 0, 7, {{7, 0}, {6, 1}, {5, 2}, {4, 3}, {3, 4}, {2, 5}, {1, 6}, {0, 7}}},
        LineCase{"Shallow", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        LineCase{"SinglePoint", 3, 5, 3, 5, {{3, 5}}},
        LineCase{"BottomRightCorner", 9, 7, 9, 7, {{9, 7}}},
        LineCase{"ClippedBothEnds", -5, 2, 20, 2, row(2, 0, 9)},
        LineCase{"ClippedVertically", 9, -100, 9, 100, column(9, 0, 7)},
        LineCase{"FromOutsideInto", -3, 4, 2, 4, row(4, 0, 2)},
        LineCase{"WhollyOutside", -5, -5, -1, -1, {}},
        LineCase{"BelowTheBox", 0, 8, 9, 8, {}},
        LineCase{"FractionalCoordinatesRound", 1.4f, 2.6f, 3.4f, 2.6f, row(3, 1, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureBoxLineColour, UsesTheRedGreenBlueBytesOfTheColourValue)
{
    PictureBox box;
    box.setInnerSize(4, 4);
    // The last case shows the top byte is ignored: 0xFF123456 gives red 0x56, green 0x34 and blue
    // 0x12.
    for (const auto& [colour, pixel] : std::vector<std::pair<std::uint32_t, QRgb>>{
             {0x000000FF, qRgb(255, 0, 0)}, {0x0000FF00, qRgb(0, 255, 0)},
             {0x00FF0000, qRgb(0, 0, 255)}, {0x00000000, qRgb(0, 0, 0)},
             {0x00FFFFFF, qRgb(255, 255, 255)}, {0xFF123456, qRgb(0x56, 0x34, 0x12)}}) {
        // Each colour overwrites the same single pixel, so one box serves every case.
        box.Line(1, 1, 1, 1, colour);
        EXPECT_EQ(box.image().pixel(1, 1), pixel) << std::hex << colour;
    }
}

// A steep line has exactly one pixel in every row between its ends, each next to the last.
TEST(PictureBoxLineShape, SteepLinesAreConnectedWithOnePixelPerRow)
{
    PictureBox box;
    box.setInnerSize(20, 40);
    box.Cls();
    // From (2, 1) to (11, 38) the line spans 38 rows but moves only 9 columns, so it is steep and
    // must have exactly 38 pixels.
    box.Line(2, 1, 11, 38, 0x0000FF00);
    const auto drawn = pixelsOf(box.image(), qRgb(0, 255, 0));
    ASSERT_EQ(drawn.size(), 38u);
    int lastX = -1;
    for (int y = 1; y <= 38; ++y) {
        int inRow = 0, x = -1;
        for (const auto& [px, py] : drawn)
            if (py == y) {
                ++inRow;
                x = px;
            }
        ASSERT_EQ(inRow, 1) << "row " << y;
        if (lastX >= 0) {
            // From row to row, x either stays the same or grows by one, so the line has no gaps
            // and never steps back.
            EXPECT_TRUE(x == lastX || x == lastX + 1) << "row " << y;
        }
        lastX = x;
    }
    // Both end points must be drawn.
    EXPECT_TRUE(drawn.count({2, 1}) && drawn.count({11, 38}));
}

// ---- Refresh -------------------------------------------------------------------------------

// A 60 x 40 box at (10, 20) of a shown 120 x 100 window, and what the screen shows of it.
struct BoxOnScreen {
    QWidget window;
    // Declared after window, the box is built with the window as its parent and destroyed before
    // it.
    PictureBox box{&window};

    BoxOnScreen()
    {
        window.resize(120, 100);
        box.setInnerSize(60, 40);
        box.move(10, 20);
        window.show();
    }

    // The box's part of the window as the screen shows it now, one pixel per box pixel.
    QImage shown() const
    {
        // This grabs the real screen rather than rendering the widget, so it shows only what has
        // actually been painted. An empty grab returns a null image, which callers assert against.
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (screen.isNull())
            return {};
        // The grab is in device pixels, so each box pixel is sampled at its logical position times
        // the ratio, truncated; that is one sample per logical pixel.
        const qreal ratio = screen.devicePixelRatio();
        QImage part(box.size(), QImage::Format_RGB32);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                part.setPixel(x, y, screen.pixel(int((box.x() + x) * ratio), int((box.y() + y) * ratio)));
        return part;
    }
};

TEST(PictureBoxRefresh, PutsTheImageOnScreenBeforeReturning)
{
    BoxOnScreen s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    // The first Cls and Refresh, and the event loop after them, get rid of any pending paints
    // before counting starts.
    s.box.Cls();
    s.box.Refresh();
    QCoreApplication::processEvents();

    PaintCounter paints(&s.box);
    s.box.Line(0, 10, 59, 10, 0x000000FF);
    s.box.Refresh();
    // Exactly one paint must happen inside Refresh itself.
    EXPECT_EQ(paints.count, 1) << "Refresh paints at once, without the event loop";

    // What the window shows now, still without returning to the event loop.
    const QImage shown = s.shown();
    ASSERT_FALSE(shown.isNull());
    for (int x = 0; x < 60; ++x)
        ASSERT_EQ(shown.pixel(x, 10), qRgb(255, 0, 0)) << x;
    // Row 5 is off the line and must not be red.
    EXPECT_NE(shown.pixel(5, 5), qRgb(255, 0, 0));
}

TEST(PictureBoxRefresh, ShowsWhatWasDrawnInAGrab)
{
    PictureBox box;
    box.setInnerSize(30, 20);
    box.Cls();
    box.Line(0, 19, 29, 19, 0x0000FF00);
    // On a hidden box, Refresh must not fail.
    box.Refresh(); // hidden: nothing to paint, and no harm
    // grab renders the widget offscreen, so this checks that paintEvent draws the image pixel for
    // pixel.
    const QImage grabbed = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grabbed.size(), QSize(30, 20));
    EXPECT_EQ(grabbed, box.image());
}

// Every change of the image reaches the screen once the event loop runs, without a Refresh:
// clearing, line drawing, and drawing through the device context or into the bitmap.
struct ScreenCase {
    const char* name;
    // Changes the box's image by one route, with no Refresh.
    void (*change)(PictureBox& box);
};

// gtest prints a parameter with this in its failure messages.
void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.name;
}

class PictureBoxScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(PictureBoxScreen, FollowsTheImageWithoutARefresh)
{
    BoxOnScreen s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    paintPattern(s.box);
    // The picture becomes a copy of the patterned image; the diagonal line afterwards makes the
    // screen differ from what Cls brings back.
    s.box.setPicture(s.box.image().copy()); // what Cls brings back
    s.box.Line(0, 0, 59, 39, 0x00FFFFFF);
    s.box.Refresh();
    QCoreApplication::processEvents();

    GetParam().change(s.box);
    // The expected image is copied before the event loop runs, and that single processEvents is
    // the only chance the change has to reach the screen.
    const QImage expected = s.box.image().copy();
    QCoreApplication::processEvents();

    const QImage shown = s.shown();
    ASSERT_FALSE(shown.isNull());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y)) << "pixel " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PictureBoxScreen,
    ::testing::Values(
        ScreenCase{"ClsBringsBackThePicture", [](PictureBox& box) { box.Cls(); }},
        ScreenCase{"Line", [](PictureBox& box) { box.Line(59, 0, 0, 39, 0x000000FF); }},
        ScreenCase{"StretchBltIntoTheContext",
                   [](PictureBox& box) {
                       // A 2 x 2 green source is stretched over 30 x 20 pixels at (5, 5) of the
                       // box's context.
                       QImage source(2, 2, QImage::Format_RGB32);
                       source.fill(qRgb(0, 200, 0));
                       DeviceContext from{&source, false};
                       StretchBlt(box.hDC(), 5, 5, 30, 20, &from, 0, 0, 2, 2, SRCCOPY);
                   }},
        ScreenCase{"SetDIBitsIntoTheBitmap",
                   [](PictureBox& box) {
                       BITMAPINFOHEADER header{};
                       header.biSize = sizeof header;
                       header.biWidth = 60;
                       header.biHeight = -40;
                       header.biPlanes = 1;
                       header.biBitCount = 32;
                       std::vector<std::uint32_t> bits(60 * 40, 0x00123456);
                       SetDIBits(box.hDC(), box.imageHandle(), 0, 40, bits.data(), &header, DIB_RGB_COLORS);
                   }}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// ---- Mouse ---------------------------------------------------------------------------------

struct MouseRecord {
    // what is 'D', 'M' or 'U' for the signal received; button and shift are the codes the signal
    // carried.
    char what;
    std::int16_t button, shift;
    float x, y;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors. Exact float comparison works
    // because every position here is a whole number.
    bool operator==(const MouseRecord&) const = default;
};

void PrintTo(const MouseRecord& r, std::ostream* out)
{
    *out << r.what << "(button " << r.button << ", shift " << r.shift << ", " << r.x << ", " << r.y << ")";
}

// A picture box inside a larger window, so the pointer can leave the box and stay in the window.
class PictureBoxMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 250);
        // Heap-allocated with the window as parent, so the window deletes the box.
        box = new PictureBox(&window);
        box->setInnerSize(100, 80);
        box->move(50, 60);
        // Each signal appends to records in order of emission, which the tests compare as a
        // sequence.
        QObject::connect(box, &PictureBox::MouseDown, [this](std::int16_t b, std::int16_t s, float x, float y) {
            records.push_back({'D', b, s, x, y});
        });
        QObject::connect(box, &PictureBox::MouseMove, [this](std::int16_t b, std::int16_t s, float x, float y) {
            records.push_back({'M', b, s, x, y});
        });
        QObject::connect(box, &PictureBox::MouseUp, [this](std::int16_t b, std::int16_t s, float x, float y) {
            records.push_back({'U', b, s, x, y});
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // Leave no button held for the next test.
        for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (QGuiApplication::mouseButtons() & b)
                QTest::mouseRelease(window.windowHandle(), b, {}, QPoint(1, 1));
    }

    // Pointer events as the window system delivers them, in window coordinates, so that Qt's
    // own routing (the implicit grab of a pressed button included) decides who gets them.
    QWindow* handle() { return window.windowHandle(); }
    // Must match the move(50, 60) in SetUp.
    static QPoint inWindow(QPoint boxPoint) { return boxPoint + QPoint(50, 60); }

    QWidget window;
    PictureBox* box = nullptr;
    std::vector<MouseRecord> records;
};

struct ButtonCase {
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    // code and shift are the values the signals must carry for button and modifiers.
    std::int16_t code, shift;
};

class PictureBoxMouseButtons : public PictureBoxMouse, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PictureBoxMouseButtons, PressMoveReleaseInInnerPixels)
{
    const ButtonCase& c = GetParam();
    QTest::mousePress(handle(), c.button, c.modifiers, inWindow(QPoint(10, 20)));
    // The move event carries no button, yet the record expects c.code, so MouseMove reports the
    // buttons held rather than the event's button.
    QTest::mouseEvent(QTest::MouseMove, handle(), Qt::NoButton, c.modifiers, inWindow(QPoint(30, 25)));
    QTest::mouseRelease(handle(), c.button, c.modifiers, inWindow(QPoint(30, 25)));
    const std::vector<MouseRecord> expected = {
        {'D', c.code, c.shift, 10, 20}, {'M', c.code, c.shift, 30, 25}, {'U', c.code, c.shift, 30, 25}};
    EXPECT_EQ(records, expected);
}

// Buttons map left 1, right 2, middle 4; modifiers map Shift 1, Control 2, Alt 4, and Shift with
// Control gives 3.
INSTANTIATE_TEST_SUITE_P(
    PictureBox, PictureBoxMouseButtons,
    ::testing::Values(ButtonCase{Qt::LeftButton, Qt::NoModifier, 1, 0},
                      ButtonCase{Qt::RightButton, Qt::NoModifier, 2, 0},
                      ButtonCase{Qt::MiddleButton, Qt::NoModifier, 4, 0},
                      ButtonCase{Qt::LeftButton, Qt::ShiftModifier, 1, 1},
                      ButtonCase{Qt::LeftButton, Qt::ControlModifier, 1, 2},
                      ButtonCase{Qt::RightButton, Qt::AltModifier, 2, 4},
                      ButtonCase{Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, 1, 3}));

TEST_F(PictureBoxMouse, AMoveReportsTheSumOfTheButtonsHeld)
{
    QTest::mousePress(handle(), Qt::LeftButton, {}, inWindow(QPoint(5, 5)));
    QTest::mousePress(handle(), Qt::RightButton, {}, inWindow(QPoint(5, 5)));
    QTest::mouseMove(handle(), inWindow(QPoint(6, 7)));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, inWindow(QPoint(6, 7)));
    QTest::mouseMove(handle(), inWindow(QPoint(8, 9)));
    QTest::mouseRelease(handle(), Qt::RightButton, {}, inWindow(QPoint(8, 9)));
    // Each down and up reports only its own button, while a move reports the sum of the buttons
    // held: 3 with both held, then 2 once the left is up.
    const std::vector<MouseRecord> expected = {{'D', 1, 0, 5, 5}, {'D', 2, 0, 5, 5}, {'M', 3, 0, 6, 7},
                                               {'U', 1, 0, 6, 7}, {'M', 2, 0, 8, 9}, {'U', 2, 0, 8, 9}};
    EXPECT_EQ(records, expected);
}

TEST_F(PictureBoxMouse, AfterAPressTheBoxFollowsThePointerOutside)
{
    QTest::mousePress(handle(), Qt::LeftButton, {}, inWindow(QPoint(90, 70)));
    QTest::mouseMove(handle(), inWindow(QPoint(120, 95)));   // right of and below the box
    QTest::mouseMove(handle(), QPoint(5, 5));                 // above and left of it
    QTest::mouseMove(handle(), QPoint(-20, 400));             // outside the window too
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(-20, 400));
    // Window point (5, 5) becomes box (5 − 50, 5 − 60) = (−45, −55), and (−20, 400) becomes (−70,
    // 340). Positions outside the box are reported as they are, not clamped.
    const std::vector<MouseRecord> expected = {{'D', 1, 0, 90, 70},
                                               {'M', 1, 0, 120, 95},
                                               {'M', 1, 0, -45, -55},
                                               {'M', 1, 0, -70, 340},
                                               {'U', 1, 0, -70, 340}};
    EXPECT_EQ(records, expected);
}

TEST_F(PictureBoxMouse, APressOutsideTheBoxIsNotTheBoxs)
{
    // Window point (10, 10) lies outside the box at (50, 60), so the window takes the press and
    // the drag into the box emits nothing.
    QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(handle(), inWindow(QPoint(20, 20)));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, inWindow(QPoint(20, 20)));
    EXPECT_TRUE(records.empty()) << records.size() << " events";
}

TEST_F(PictureBoxMouse, ADisabledBoxEmitsNothing)
{
    box->setEnabled(false);
    QTest::mousePress(handle(), Qt::LeftButton, {}, inWindow(QPoint(10, 10)));
    QTest::mouseMove(handle(), inWindow(QPoint(20, 20)));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, inWindow(QPoint(20, 20)));
    EXPECT_TRUE(records.empty()) << records.size() << " events";

    box->setEnabled(true);
    QTest::mousePress(handle(), Qt::LeftButton, {}, inWindow(QPoint(10, 10)));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, inWindow(QPoint(10, 10)));
    // Re-enabled, a press and release with no move in between give exactly a down and an up.
    EXPECT_EQ(records.size(), 2u);
}

// ---- Device pixels -----------------------------------------------------------------------------

// A box at an odd place of a window, at the device pixel ratios these tests run at (1, and
// 1.25, 1.5, 1.75 and 2 under QT_SCALE_FACTOR): its drawing area is the device pixels the screen gives its
// geometry, edges times the ratio rounded half up, and the window shows its image there one
// pixel to one pixel; a size given in device pixels is kept as it is.
struct DeviceCase {
    double ratio;
    // This is the box's rectangle after setGeometry(15, 15, 101, 31), in device pixels.
    QRect atOddPlace; // the box at (15, 15), 101 x 31, in device pixels
};

// For 1.75: left 15 × 1.75 = 26.25 gives 26, right (15 + 101) × 1.75 = 203 gives width 177, bottom
// (15 + 31) × 1.75 = 80.5 rounds up to 81, and height 81 − 26 = 55.
constexpr DeviceCase kDeviceCases[] = {
    {1.0, {15, 15, 101, 31}},
    {1.25, {19, 19, 126, 39}},
    {1.5, {23, 23, 151, 46}},
    {1.75, {26, 26, 177, 55}},
    {2.0, {30, 30, 202, 62}},
};

class PictureBoxDensity : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        box.setGeometry(15, 15, 101, 31);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Matching with == works because every listed ratio is exact in binary; an unlisted ratio
        // leaves expected null and fails SetUp.
        for (const DeviceCase& c : kDeviceCases)
            if (c.ratio == window.devicePixelRatio())
                expected = &c;
        ASSERT_NE(expected, nullptr) << "no expectations for a device pixel ratio of " << window.devicePixelRatio();
    }

    QImage shown()
    {
        // The window grab is in device pixels, so it is cropped to the box's device rectangle.
        return window.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(box.deviceGeometry());
    }

    QWidget window;
    PictureBox box{&window};
    const DeviceCase* expected = nullptr;
};

TEST_F(PictureBoxDensity, TheDrawingAreaIsWhatTheScreenShowsOfTheBox)
{
    EXPECT_EQ(box.deviceGeometry(), expected->atOddPlace);
    EXPECT_EQ(box.image().size(), expected->atOddPlace.size());
    paintPattern(box);
    box.Line(0, 0, 100, 0, 0x000000FF);
    const QImage grabbed = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed.copy(expected->atOddPlace), box.image());
    // Just outside, the window's own background.
    const QRgb outside = grabbed.pixel(expected->atOddPlace.topLeft() - QPoint(1, 1));
    EXPECT_EQ(grabbed.pixel(expected->atOddPlace.bottomRight() + QPoint(1, 1)), outside);
    EXPECT_NE(outside, box.image().pixel(0, 0));
}

TEST_F(PictureBoxDensity, AnInnerSizeInDevicePixelsIsKept)
{
    // At ratios other than 1, sizes such as 333 x 201 are not whole logical pixels, yet the image
    // keeps them exactly.
    for (const QSize size : {QSize(320, 240), QSize(333, 201), QSize(1, 1)}) { // within the window
        box.setInnerSize(size.width(), size.height());
        EXPECT_EQ(box.image().size(), size);
        EXPECT_EQ(box.ScaleWidth(), static_cast<float>(size.width()));
        paintPattern(box);
        EXPECT_EQ(shown(), box.image()) << size.width();
    }
    // Given a geometry again, the box follows it.
    box.setGeometry(15, 15, 101, 31);
    // A logical geometry brings back the device size derived from it.
    EXPECT_EQ(box.image().size(), expected->atOddPlace.size());
}

TEST_F(PictureBoxDensity, MousePositionsAreDevicePixels)
{
    std::vector<QPointF> presses;
    QObject::connect(&box, &PictureBox::MouseDown, [&](std::int16_t, std::int16_t, float x, float y) {
        presses.emplace_back(x, y);
    });
    const double ratio = window.devicePixelRatio();
    for (const QPoint device : {QPoint(0, 0), QPoint(1, 3), QPoint(77, 29)}) {
        // As the window system delivers the press: in the window's logical pixels.
        const QPointF at = QPointF(expected->atOddPlace.topLeft() + device) / ratio;
        QMouseEvent press(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // Sending to the window handle lets Qt choose the widget. Each press gets a release so no
        // button stays held.
        QApplication::sendEvent(window.windowHandle(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, window.mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.windowHandle(), &release);
        ASSERT_FALSE(presses.empty());
        EXPECT_NEAR(presses.back().x(), device.x(), 1e-3);
        EXPECT_NEAR(presses.back().y(), device.y(), 1e-3);
    }
    EXPECT_EQ(presses.size(), 3u);
}

// Qt 6.8 and later give a press on the box's first device pixels to the parent widget where
// those pixels begin a fraction of a logical pixel before the box (at 1.75 here). Such a press,
// and the drag that follows it, are the box's; the parent's other mouse events stay its own.
TEST_F(PictureBoxDensity, APressGivenToTheParentOnABoxPixelIsTheBoxs)
{
    std::vector<std::pair<char, QPointF>> seen;
    QObject::connect(&box, &PictureBox::MouseDown,
                     [&](std::int16_t, std::int16_t, float x, float y) { seen.emplace_back('d', QPointF(x, y)); });
    QObject::connect(&box, &PictureBox::MouseMove,
                     [&](std::int16_t, std::int16_t, float x, float y) { seen.emplace_back('m', QPointF(x, y)); });
    QObject::connect(&box, &PictureBox::MouseUp,
                     [&](std::int16_t, std::int16_t, float x, float y) { seen.emplace_back('u', QPointF(x, y)); });
    const double ratio = window.devicePixelRatio();
    // Sends straight to the parent widget, as Qt does with such presses. At 1.75 the box's first
    // device column, 26, is logical 14.857, before the box's logical x of 15.
    auto toParent = [&](QEvent::Type type, QPoint device, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at = QPointF(expected->atOddPlace.topLeft() + device) / ratio;
        QMouseEvent event(type, at, at, window.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    toParent(QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
    // The drag goes to (−5, 3), outside the box, yet the box still reports it because it claimed
    // the press.
    toParent(QEvent::MouseMove, QPoint(-5, 3), Qt::NoButton, Qt::LeftButton);
    toParent(QEvent::MouseButtonRelease, QPoint(-5, 3), Qt::LeftButton, Qt::NoButton);
    // Once the buttons are up, and on pixels that are not the box's, the parent keeps them.
    toParent(QEvent::MouseMove, QPoint(1, 1), Qt::NoButton, Qt::NoButton);
    toParent(QEvent::MouseButtonPress, QPoint(-1, 0), Qt::LeftButton, Qt::LeftButton);
    toParent(QEvent::MouseButtonRelease, QPoint(-1, 0), Qt::LeftButton, Qt::NoButton);
    // A point one row below the box in device pixels, on the parent's side.
    toParent(QEvent::MouseButtonPress, QPoint(0, expected->atOddPlace.height()), Qt::LeftButton, Qt::LeftButton);

    // Only the first press, move and release may reach the box; the move with no buttons and the
    // presses at (−1, 0) and below the box stay the parent's.
    ASSERT_EQ(seen.size(), 3u);
    const char kinds[] = {'d', 'm', 'u'};
    const QPointF at[] = {QPointF(0, 0), QPointF(-5, 3), QPointF(-5, 3)};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(seen[k].first, kinds[k]) << k;
        EXPECT_NEAR(seen[k].second.x(), at[k].x(), 1e-3) << k;
        EXPECT_NEAR(seen[k].second.y(), at[k].y(), 1e-3) << k;
    }
}

} // namespace
} // namespace platform
