// SPDX-License-Identifier: MIT
// The window stays alive while a render computes its grid, on the single loop and on worker
// threads: timers and paints run, while user input from the window system, an input method's
// text, a drop and a control's own timer wait until "Drawing..." (or, after a render that
// fails, the next processing of events), in their order; a request to close the window ends
// the program within a second; worker threads that cannot be started leave the render exactly
// as the single loop computes it.
#include "viewer_fixture.h"

#include "platform/termination.h"
#include "rowworkers.h"

#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace viewertest;
using platform::ErrorKind;

namespace {

using Delivery = QWindowSystemInterface::AsynchronousDelivery;

// A kernel that gives the real kernel's values, slowly until released: the grid then lasts as
// long as a test needs to act during it, and no longer.
class SlowKernel {
public:
    SlowKernel() : override_(&SlowKernel::compute) { calls_ = 0, released_ = false; }
    void release() { released_ = true; }
    static std::uint64_t calls() { return calls_.load(); }

private:
    static std::uint8_t compute(double rmin, double rmax, double imin, double imax, double maxIt, double mColors,
                                std::int32_t width, std::int32_t height, std::int32_t row, std::int32_t col,
                                double bailout, double stepR, double stepI)
    {
        if (!released_.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++calls_;
        return realKernel()(rmin, rmax, imin, imax, maxIt, mColors, width, height, row, col, bailout, stepR, stepI);
    }

    static inline std::atomic<std::uint64_t> calls_{0};
    static inline std::atomic<bool> released_{false};
    kernelbinding::KernelOverride override_;
};

// The default view's grid points: 322 x 242.
constexpr std::uint64_t kDefaultPoints = 322u * 242u;

// While a render of the default view (or one nested in it) computes its grid.
bool inDefaultGrid()
{
    return SlowKernel::calls() % kDefaultPoints != 0;
}

class LiveWindowRender : public ViewerTest, public ::testing::WithParamInterface<int> {
protected:
    // Runs `act` once from a timer that fires during the grid, then `release` once at least
    // `after` has passed since then.
    void actDuringTheGrid(const std::function<void()>& act, SlowKernel& kernel,
                          std::chrono::milliseconds after = std::chrono::milliseconds(0))
    {
        auto* timer = new QTimer(f.get());
        timer->setInterval(1);
        auto acted = std::make_shared<QElapsedTimer>();
        QObject::connect(timer, &QTimer::timeout, f.get(), [=, &kernel] {
            if (!inDefaultGrid())
                return;
            if (!acted->isValid()) {
                act();
                acted->start();
            } else if (acted->elapsed() >= after.count()) {
                kernel.release();
                timer->stop();
            }
        });
        timer->start();
    }

    QWindow* window() const { return f->windowHandle(); }
};

std::string threadsName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 1 ? std::string("SingleLoop") : std::to_string(info.param) + "Threads";
}

// A timer fires and a paint requested during the grid reaches its widget, before "Drawing...";
// the grid is the one a render computes without them.
TEST_P(LiveWindowRender, TimersAndPaintsRunDuringTheGrid)
{
    const rowworkers::ThreadCountScope threads(GetParam());
    SlowKernel kernel;
    platform::test::PaintCounter paints(f->Label7);
    int timerRunsInGrid = 0, paintsAtRequest = -1;
    bool paintedInGrid = false;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, f.get(), [&] {
        if (!inDefaultGrid())
            return;
        ++timerRunsInGrid;
        if (paintsAtRequest < 0) {
            paintsAtRequest = paints.count;
            f->Label7->update();
        } else if (paints.count > paintsAtRequest) {
            paintedInGrid = true;
            kernel.release();
        }
    });
    timer.start();
    render();
    timer.stop();

    EXPECT_GT(timerRunsInGrid, 1);
    EXPECT_TRUE(paintedInGrid) << "the paint requested during the grid waited for its end";
    EXPECT_TRUE(gridHolds(View{}));
    EXPECT_EQ(f->lblProcess->Caption(), QStringLiteral("None"));
}

// What happens to the window's fields and event procedures, and when.
struct Happening {
    QString what;
    bool inGrid;
    QString caption;
};

// Pins an intended behaviour (docs/behaviour.md). User input that comes from the window system
// during the grid (keys for the focused field, then a click on Render), text that an input
// method commits, a drop onto a field and a button's animated click all leave the fields and
// the event procedures alone until the grid is done; then the text, the keys and the click act
// in their order: the keys reach the field that had the focus before the click took it, and the
// click's render reads the keys' MaxIt and the input method's MaxColors. The drop is refused.
TEST_P(LiveWindowRender, InputWaitsForTheEndOfTheGridAndKeepsItsOrder)
{
    const rowworkers::ThreadCountScope threads(GetParam());
    SlowKernel kernel;
    std::vector<Happening> happenings;
    auto note = [&](const QString& what) { happenings.push_back({what, inDefaultGrid(), f->lblProcess->Caption()}); };
    for (platform::TextBox* field : {f->txtRmin, f->txtRmax, f->txtImin, f->txtImax, f->txtMaxIt, f->txtMColors,
                                     f->txtWidth, f->txtHeight})
        QObject::connect(field, &QLineEdit::textChanged, f.get(), [&note, field] { note(field->objectName()); });
    // The press (the click that follows runs a render before anything connected here hears of
    // it), from the grid's start on (the test's own click comes before).
    QObject::connect(f->cmdRender, &QAbstractButton::pressed, f.get(), [&] {
        if (SlowKernel::calls() > 0)
            note(QStringLiteral("Render"));
    });
    QObject::connect(f->cmdNext, &platform::CommandButton::Click, f.get(), [&] { note(QStringLiteral(">")); });
    f->activateWindow();
    f->txtMaxIt->setFocus();
    f->txtMaxIt->selectAll();
    f->txtMColors->end(false);
    const QString rmin = f->txtRmin->Text();
    bool dropAccepted = true;

    actDuringTheGrid(
        [&] {
            for (const QChar digit : QStringLiteral("300")) {
                const int key = Qt::Key_0 + digit.digitValue();
                QWindowSystemInterface::handleKeyEvent<Delivery>(window(), QEvent::KeyPress, key, Qt::NoModifier, digit);
                QWindowSystemInterface::handleKeyEvent<Delivery>(window(), QEvent::KeyRelease, key, Qt::NoModifier, digit);
            }
            const QPointF render = f->cmdRender->mapTo(f.get(), f->cmdRender->rect().center());
            const QPointF global = f->mapToGlobal(render);
            QWindowSystemInterface::handleMouseEvent<Delivery>(window(), render, global, Qt::LeftButton, Qt::LeftButton,
                                                               QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent<Delivery>(window(), render, global, Qt::NoButton, Qt::LeftButton,
                                                               QEvent::MouseButtonRelease);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("0"));
            QCoreApplication::sendEvent(f->txtMColors, &commit);
            QMimeData text;
            text.setText(QStringLiteral("-1.5"));
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(f->txtRmin, &enter);
            dropAccepted = enter.isAccepted();
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(f->txtRmin, &drop);
            f->cmdNext->animateClick();
        },
        // Long enough for the animated click (100 ms) to have come due during the grid.
        kernel, std::chrono::milliseconds(250));
    // Clicked without the mouse, so that the keyboard focus stays in txtMaxIt.
    f->cmdRender->click();
    // The animated click comes once its timer, held during the grid, fires again.
    auto clicks = [&](const char* what) {
        return std::count_if(happenings.begin(), happenings.end(), [&](const Happening& h) { return h.what == QLatin1String(what); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks(">") > 0; }, 5000));

    for (const Happening& h : happenings)
        EXPECT_FALSE(h.inGrid) << h.what.toStdString() << " during the grid";
    ASSERT_FALSE(happenings.empty());
    EXPECT_EQ(happenings.front().caption, QStringLiteral("Drawing..."));
    auto position = [&](const QString& what) {
        return std::find_if(happenings.begin(), happenings.end(), [&](const Happening& h) { return h.what == what; }) -
               happenings.begin();
    };
    const auto commit = position(QStringLiteral("txtMColors")), keys = position(QStringLiteral("txtMaxIt")),
               click = position(QStringLiteral("Render"));
    ASSERT_LT(click, static_cast<std::ptrdiff_t>(happenings.size())) << "the click on Render was lost";
    EXPECT_LT(commit, keys);
    EXPECT_LT(keys, click);
    EXPECT_EQ(happenings[static_cast<std::size_t>(click)].caption, QStringLiteral("Drawing..."));
    EXPECT_EQ(clicks(">"), 1);
    EXPECT_EQ(clicks("Render"), 1);
    EXPECT_EQ(f->txtMaxIt->Text(), QStringLiteral("300"));
    EXPECT_EQ(f->txtMColors->Text(), QStringLiteral("655360"));
    EXPECT_FALSE(dropAccepted);
    EXPECT_EQ(f->txtRmin->Text(), rmin);
    EXPECT_TRUE(errors.empty());
    View clicked;
    clicked.maxIt = 300;
    clicked.mColors = 655360;
    EXPECT_TRUE(gridHolds(clicked));
}

// Input that waited during the grid of a render that then fails (no "Drawing..." step) is
// handled by the event loop as soon as it runs, without waiting for anything else to happen.
TEST_P(LiveWindowRender, InputThatWaitedIsHandledAfterARenderThatFails)
{
    const rowworkers::ThreadCountScope threads(GetParam());
    SlowKernel kernel;
    // Rows 0 to 32768 of two points each: the last row's index does not fit in 16 bits, so the
    // render stops there with an overflow, after the workers' rows.
    setField(f->txtWidth, QStringLiteral("0"));
    setField(f->txtHeight, QStringLiteral("32767"));
    f->activateWindow();
    f->txtMaxIt->setFocus();
    f->txtMaxIt->selectAll();
    bool typedInGrid = false;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, f.get(), [&] {
        if (SlowKernel::calls() == 0 || f->lblProcess->Caption() != QLatin1String("Rendering..."))
            return;
        if (!typedInGrid) {
            QWindowSystemInterface::handleKeyEvent<Delivery>(window(), QEvent::KeyPress, Qt::Key_7, Qt::NoModifier,
                                                             QStringLiteral("7"));
            typedInGrid = true;
        } else {
            kernel.release();
            timer.stop();
        }
    });
    timer.start();
    f->cmdRender->click(); // without the mouse: the keyboard focus stays in txtMaxIt
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, ErrorKind::Overflow);
    ASSERT_TRUE(typedInGrid);
    EXPECT_EQ(f->txtMaxIt->Text(), QStringLiteral("259"));

    QEventLoop loop;
    QObject::connect(f->txtMaxIt, &QLineEdit::textChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(f->txtMaxIt->Text(), QStringLiteral("7")) << "the key waited for something else to wake the event loop";
}

INSTANTIATE_TEST_SUITE_P(Threads, LiveWindowRender, ::testing::Values(1, 3), threadsName);

// ---- A request to close the window in the middle of the grid ------------------------------

using Clock = std::chrono::steady_clock;

// In a child: a render whose grid takes many seconds, and a request to close the window 300 ms
// into it, delivered as a close event where the window system's other work runs (as Wayland
// delivers it; X11's way is tested on a real display). The program must leave its event loop
// within a second of the request, with the render unfinished, as on a termination request.
[[noreturn]] void closeDuringTheGrid(form1& window, int threads)
{
    platform::quitOnTerminationRequest();
    const rowworkers::ThreadCountScope scope(threads);
    window.txtWidth->setText(QStringLiteral("2000"));
    window.txtHeight->setText(QStringLiteral("1500"));
    window.txtMaxIt->setText(QStringLiteral("1000000"));
    Clock::time_point requestedAt;
    QTimer::singleShot(300, &window, [&] {
        requestedAt = Clock::now();
        window.windowHandle()->close();
    });
    QTimer::singleShot(0, &window, [&] { platform::runEventProcedure([&] { window.cmdRender_Click(); }); });
    QTimer::singleShot(60000, &window, [] {
        std::fprintf(stderr, "still running after 60 s\n");
        std::_Exit(3);
    });
    const int status = QApplication::exec();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - requestedAt).count();
    const QString caption = window.lblProcess->Caption();
    std::fprintf(stderr, "left the event loop with %d, %lld ms after the request, the status reading \"%s\"\n", status,
                 static_cast<long long>(ms), qPrintable(caption));
    std::_Exit(status == 0 && ms < 1000 && caption == QLatin1String("Rendering...") ? 0 : 1);
}

class CloseDuringTheRender : public ViewerTest, public ::testing::WithParamInterface<int> {};

TEST_P(CloseDuringTheRender, EndsTheProgramWithinASecond)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeDuringTheGrid(*f, GetParam()), ::testing::ExitedWithCode(0),
                "left the event loop with 0, [0-9]+ ms after the request, the status reading \"Rendering...\"");
}

INSTANTIATE_TEST_SUITE_P(Threads, CloseDuringTheRender, ::testing::Values(1, 2), threadsName);

// ---- Worker threads that cannot be started -------------------------------------------------

struct Limited {
    const char* name;
    const char *width, *height;
};

void PrintTo(const Limited& l, std::ostream* os) { *os << l.name; }

// What a render leaves: grid, bar, status, picture and errors.
struct RenderOutcome {
    GridCopy grid;
    float barMax, barValue;
    QString caption;
    QImage hidden;
    std::vector<ReportedError> errors;
};

class RenderUnderAThreadLimit : public ViewerTest, public ::testing::WithParamInterface<Limited> {
protected:
    // A render of the view on a new window (a failed render leaves the bar part-way, and the
    // next one would climb on from there).
    RenderOutcome renderOn(int threads)
    {
        const rowworkers::ThreadCountScope scope(threads);
        f = newWindow();
        setField(f->txtWidth, QString::fromLatin1(GetParam().width));
        setField(f->txtHeight, QString::fromLatin1(GetParam().height));
        errors.clear();
        click(f->cmdRender);
        return {copyGrid(), f->PB1->Max(), f->PB1->Value(), f->lblProcess->Caption(), f->PicHidden->image().copy(),
                errors};
    }
};

// Where only some worker threads, or none, can be started, the render computes its rows on
// those it got, or on the single loop, and leaves everything as the single loop does: a
// render that completes, and one that stops with an overflow past the rows the workers share.
TEST_P(RenderUnderAThreadLimit, GivesTheSingleLoopsOutcome)
{
    const RenderOutcome single = renderOn(1);
    for (int startable : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << startable << " of 3 threads start");
        const rowworkers::ThreadStartLimit limit(startable);
        const RenderOutcome limited = renderOn(3);
        EXPECT_TRUE(limited.grid.values == single.grid.values);
        EXPECT_EQ(limited.grid.upperX, single.grid.upperX);
        EXPECT_EQ(limited.grid.upperY, single.grid.upperY);
        EXPECT_EQ(limited.barMax, single.barMax);
        EXPECT_EQ(limited.barValue, single.barValue);
        EXPECT_EQ(limited.caption, single.caption);
        EXPECT_TRUE(sameImage(limited.hidden, single.hidden));
        ASSERT_EQ(limited.errors.size(), single.errors.size());
        for (std::size_t k = 0; k < single.errors.size(); ++k) {
            EXPECT_EQ(limited.errors[k].kind, single.errors[k].kind);
            EXPECT_EQ(limited.errors[k].message, single.errors[k].message);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, RenderUnderAThreadLimit,
                         ::testing::Values(Limited{"Default", "320", "240"},
                                           // Rows 0..32767 are shared, row 32768 overflows.
                                           Limited{"LastRowBeyond16Bits", "0", "32767"}),
                         [](const ::testing::TestParamInfo<Limited>& info) { return std::string(info.param.name); });

} // namespace
