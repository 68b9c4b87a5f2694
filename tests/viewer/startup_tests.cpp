// SPDX-License-Identifier: MIT
// The window as it opens, Reset, a comma-decimal locale, and the colour-range slider with its
// two step buttons.
#include "viewer_fixture.h"

#include "platform/commondialog.h"

#include <QAccessible>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace viewertest;

namespace {

// The default window texts in the order Rmin, Rmax, Imin, Imax, as createControls and
// writeDefaultWindow give them; with a dot-decimal locale, -2 from a 16-bit integer shows no
// decimal part.
const QStringList kDefaultWindow{"-2", "0.5", "-1.25", "1.25"};

// The text showColourRange writes into Label6. QString::number ignores the default locale, so the
// value shows without grouping or locale digits, even under the German locale test.
QString rangeCaption(int value)
{
    return QStringLiteral("Color Range: ") + QString::number(value);
}

} // namespace

// ---- Start-up ---------------------------------------------------------------------------

using StartUpTest = ViewerTest;

TEST_F(StartUpTest, LoadShowsTheDefaultViewAndIdleControls)
{
    EXPECT_TRUE(f->isVisible());
    // Form_Load rewrites the four fields and then sets both labels with showExtent. The width is
    // Rmax − Rmin = 0.5 − (−2) = 2.5, and the height is 1.25 − (−1.25) = 2.5.
    EXPECT_EQ(windowFields(), kDefaultWindow);
    EXPECT_EQ(f->txtMaxIt->Text(), QStringLiteral("259"));
    EXPECT_EQ(f->txtMColors->Text(), QStringLiteral("65536"));
    EXPECT_EQ(f->txtWidth->Text(), QStringLiteral("320"));
    EXPECT_EQ(f->txtHeight->Text(), QStringLiteral("240"));
    EXPECT_EQ(f->lblWidth->Caption(), QStringLiteral("2.5"));
    EXPECT_EQ(f->lblHeight->Caption(), QStringLiteral("2.5"));
    // The slider starts at its maximum, so a first ">" wraps the range to 0.
    EXPECT_EQ(f->Slider1->Value(), 5000000);
    EXPECT_EQ(f->Slider1->Min(), 0);
    EXPECT_EQ(f->Slider1->Max(), 5000000);
    EXPECT_EQ(f->Label6->Caption(), rangeCaption(5000000));
    EXPECT_EQ(f->lblProcess->Caption(), QStringLiteral("None"));
    // Redraw stays disabled until cmdRender_Click enables it after a first Render.
    EXPECT_FALSE(f->cmdReload->isEnabled());
    EXPECT_TRUE(f->cmdRender->isEnabled());
    EXPECT_FALSE(f->ZoomPending);
    EXPECT_FALSE(f->PicHidden->isVisible());
}

TEST_F(StartUpTest, HiddenPictureStaysHiddenAfterPainting)
{
    render();
    click(f->cmdReload);
    EXPECT_FALSE(f->PicHidden->isVisible());
    // The hidden box keeps its small 41 × 17 geometry, but the picture drawn into it has the
    // fields' Width × Height, here 320 × 240.
    EXPECT_EQ(f->PicHidden->image().size(), QSize(320, 240));
}

TEST_F(StartUpTest, WindowHasFixedSizeAndControlsTheirPlaces)
{
    // setFixedSize pins the minimum and maximum to the same 657 × 294 as the size, so the window
    // cannot be resized.
    EXPECT_EQ(f->size(), QSize(657, 294));
    EXPECT_EQ(f->minimumSize(), QSize(657, 294));
    EXPECT_EQ(f->maximumSize(), QSize(657, 294));
    struct Place {
        const char* name;
        QRect geometry;
    };
    for (const Place& p : {Place{"PicDisp", {328, 48, 321, 241}}, Place{"PicSmall", {160, 48, 161, 121}},
                           Place{"cmdRender", {64, 200, 89, 25}}, Place{"cmdReset", {8, 200, 49, 25}},
                           Place{"cmdReload", {64, 232, 89, 25}}, Place{"cmdSave", {64, 264, 89, 25}},
                           Place{"Slider1", {184, 24, 449, 17}}, Place{"cmdPrev", {160, 24, 17, 17}},
                           Place{"cmdNext", {632, 24, 17, 17}}, Place{"txtRmin", {64, 8, 89, 19}},
                           Place{"txtHeight", {64, 176, 89, 19}}, Place{"PB1", {160, 200, 161, 25}},
                           Place{"lblProcess", {248, 176, 73, 17}}}) {
        // Each control is found by the objectName that place() gave it. Its geometry is left, top,
        // width, height as place() passed them to setGeometry.
        const auto* control = f->findChild<QWidget*>(QLatin1String(p.name));
        ASSERT_NE(control, nullptr) << p.name;
        EXPECT_EQ(control->geometry(), p.geometry) << p.name;
    }
    EXPECT_EQ(f->PicDisp->image().size(), QSize(321, 241));
}

TEST_F(StartUpTest, DisplayHasFocusAndTabLeadsToRenderThenRmin)
{
    // The constructor's setFocus on PicDisp only becomes the focus widget once the window is
    // active.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    EXPECT_EQ(QApplication::focusWidget(), f->PicDisp);
    // arrangeTabOrder chains PicDisp → cmdRender → txtRmin → …, so two Tabs from the display reach
    // Rmin.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f->cmdRender);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f->txtRmin);
}

// Keyboard users press the focused button with Enter or Return: each of the six buttons runs
// its procedure. No button is the window's default: Enter in a field presses none of them.
// Screen readers and voice control (AT-SPI) find the fields by their captions and the buttons
// by their texts.
TEST_F(StartUpTest, ControlsCarryAccessibleNames)
{
    // A field's accessible name is the caption passed to field(), not the label beside it. A
    // button's name is its text, so cmdReload is "Redraw".
    const std::pair<QWidget*, const char*> named[] = {
        {f->txtRmin, "Rmin"},         {f->txtRmax, "Rmax"},     {f->txtImin, "Imin"},
        {f->txtImax, "Imax"},         {f->txtMaxIt, "MaxIt"},   {f->txtMColors, "MaxColors"},
        {f->txtWidth, "Width"},       {f->txtHeight, "Height"}, {f->cmdRender, "Render"},
        {f->cmdReload, "Redraw"},     {f->cmdReset, "Reset"},   {f->cmdSave, "Save"}};
    for (const auto& [control, name] : named) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name), QLatin1String(name));
    }
}

TEST_F(StartUpTest, EnterPressesTheFocusedButton)
{
    render();
    int dialogs = 0;
    // An empty answer makes CDSave.FileName empty, so cmdSave_Click returns before saving. Only
    // the count shows that the dialog opened.
    platform::CommonDialog::setAnswerer([&](const platform::CommonDialog&) {
        ++dialogs;
        return QString(); // Cancel
    });
    // A 64 × 48 size makes Render's effect differ from the 320 × 240 picture of the first render.
    // Rmin = 1 makes Reset's write of -2 visible.
    f->txtWidth->setText(QStringLiteral("64"));
    f->txtHeight->setText(QStringLiteral("48"));
    f->txtRmin->setText(QStringLiteral("1"));
    struct Press {
        platform::CommandButton* button;
        std::function<bool()> ran; // the procedure's effect is there
    };
    // The order matters. Reset sets ZoomPending, which Redraw then clears. Next's two presses take
    // 5000000 to 0, then to 1. Prev's Return takes 1 to 0, and its keypad Enter wraps 0 to
    // 5000000.
    const Press presses[] = {
        {f->cmdRender, [&] { return f->PicHidden->image().size() == QSize(64, 48); }},
        {f->cmdReset, [&] { return f->txtRmin->Text() == QStringLiteral("-2"); }},
        {f->cmdNext, [&] { return f->Slider1->Value() == 0; }},
        {f->cmdPrev, [&] { return f->Slider1->Value() == 0; }}, // Next left it at 1
        {f->cmdReload, [&] { return !f->ZoomPending; }},
        {f->cmdSave, [&] { return dialogs == 1; }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.button->objectName().toStdString());
        // Each effect must be absent before the press, so that the press is what produces it.
        ASSERT_FALSE(p.ran());
        p.button->setFocus();
        QSignalSpy clicks(p.button, &QAbstractButton::clicked);
        QTest::keyClick(p.button, Qt::Key_Return);
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_TRUE(p.ran());
        // Keypad Enter must press the button too; the count proves it, though its effect is not
        // checked.
        QTest::keyClick(p.button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks.count(), 2);
        EXPECT_FALSE(p.button->isDefault());
    }
    EXPECT_TRUE(errors.empty());

    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Press& p : presses)
        spies.push_back(std::make_unique<QSignalSpy>(p.button, &QAbstractButton::clicked));
    // With no default button, Return and keypad Enter in a text field click none of the six
    // buttons.
    f->txtMaxIt->setFocus();
    QTest::keyClick(f->txtMaxIt, Qt::Key_Return);
    QTest::keyClick(f->txtMaxIt, Qt::Key_Enter, Qt::KeypadModifier);
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0);
}

// ---- Reset ------------------------------------------------------------------------------

using ResetTest = ViewerTest;

// Reset writes the default window into the four window fields only, leaves the labels as they
// were and makes a zoom pending; a second Reset changes nothing more. Pins an intended behaviour
// (docs/behaviour.md): the labels stay.
TEST_F(ResetTest, WritesTheDefaultWindowAndMakesAZoomPending)
{
    render();
    // The drag runs PicDisp_MouseUp, which writes a new window and recomputes both labels. The
    // check below proves they moved, so keeping them afterwards is Reset's doing.
    drag({107, 30}, {214, 200});
    setField(f->txtMaxIt, QStringLiteral("100"));
    setField(f->txtWidth, QStringLiteral("64"));
    const QStringList labels{f->lblWidth->Caption(), f->lblHeight->Caption()};
    ASSERT_NE(labels, (QStringList{"2.5", "2.5"}));

    click(f->cmdReset);
    EXPECT_EQ(windowFields(), kDefaultWindow);
    EXPECT_EQ(f->txtMaxIt->Text(), QStringLiteral("100"));
    EXPECT_EQ(f->txtWidth->Text(), QStringLiteral("64"));
    EXPECT_EQ((QStringList{f->lblWidth->Caption(), f->lblHeight->Caption()}), labels);
    EXPECT_TRUE(f->ZoomPending);
    // The Saved fields are written only by a mouse press while no zoom is pending. A second Reset
    // must leave them as the first left them.
    const double saved[] = {f->SavedRmin, f->SavedRmax, f->SavedImin, f->SavedImax};

    click(f->cmdReset);
    EXPECT_EQ(windowFields(), kDefaultWindow);
    EXPECT_EQ((QStringList{f->lblWidth->Caption(), f->lblHeight->Caption()}), labels);
    EXPECT_TRUE(f->ZoomPending);
    EXPECT_EQ((std::vector<double>{f->SavedRmin, f->SavedRmax, f->SavedImin, f->SavedImax}),
              (std::vector<double>(std::begin(saved), std::end(saved))));
    EXPECT_TRUE(errors.empty());
}

// ---- A locale with a decimal comma --------------------------------------------------------

class GermanLocaleTest : public ViewerTest {
protected:
    // The default locale is set before the window exists, so every text the window writes,
    // Form_Load's included, uses the decimal comma.
    void beforeWindow() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
};

TEST_F(GermanLocaleTest, FieldsAndLabelsUseTheDecimalComma)
{
    EXPECT_EQ(windowFields(), (QStringList{"-2", "0,5", "-1,25", "1,25"}));
    EXPECT_EQ(f->lblWidth->Caption(), QStringLiteral("2,5"));
    EXPECT_EQ(f->lblHeight->Caption(), QStringLiteral("2,5"));
    EXPECT_EQ(f->Label6->Caption(), QStringLiteral("Color Range: 5000000"));
    click(f->cmdPrev);
    // The caption has no thousands separator under this locale, since it comes from
    // QString::number.
    EXPECT_EQ(f->Label6->Caption(), QStringLiteral("Color Range: 4999999"));
    click(f->cmdReset);
    EXPECT_EQ(windowFields(), (QStringList{"-2", "0,5", "-1,25", "1,25"}));
}

// The texts the window writes are read back: render, select, render the selection, and
// select the whole box to get the same window again.
TEST_F(GermanLocaleTest, RenderAndZoomRoundTrip)
{
    KernelSpy spy;
    render();
    // The loops run rows 0 to Height + 1 and columns 0 to Width + 1, so (240 + 2) × (320 + 2) =
    // 242 × 322 kernel calls.
    ASSERT_EQ(spy.calls().size(), 322u * 242u);
    // The comma texts "0,5" and "-1,25" are read back as the exact doubles.
    EXPECT_EQ(spy.calls().front().rmax, 0.5);
    EXPECT_EQ(spy.calls().front().imin, -1.25);
    const View view;
    for (const KernelCall& c : spy.calls())
        ASSERT_EQ(c.result, expectedPoint(view, c.col, c.row));

    // The display's scale is 321 × 241, so unitR = 2.5 / 321. Rmin becomes −2 + 107 · 2.5 / 321 ≈
    // −1.1667 and Rmax becomes −2 + 214 · 2.5 / 321 ≈ −0.3333. Rows 0 to 241 keep Imin and Imax.
    drag({107, 0}, {214, 241});
    EXPECT_EQ(windowFields(), (QStringList{"-1,16666666666667", "-0,333333333333333", "-1,25", "1,25"}));
    EXPECT_EQ(f->lblWidth->Caption(), QStringLiteral("0,833333333333337"));

    spy.clear();
    render();
    ASSERT_FALSE(spy.calls().empty());
    // The kernel receives the value parsed from the rounded text, not the unrounded quotient
    // computed at mouse-up.
    EXPECT_EQ(spy.calls().front().rmin, -1.16666666666667);
    EXPECT_EQ(spy.calls().front().rmax, -0.333333333333333);

    const QStringList rendered = windowFields();
    // Selecting the full 0–321 × 0–241 box gives newRmin = rmin + unitR · 0 and newRmax = rmin +
    // unitR · 321, which must reproduce the same texts.
    drag({0, 0}, {321, 241});
    EXPECT_EQ(windowFields(), rendered);
    EXPECT_TRUE(errors.empty());
}

// ---- Colour range -----------------------------------------------------------------------

struct Step {
    const char* name;
    int from;
    // True presses cmdNext; false presses cmdPrev.
    bool next; // ">" or "<"
    int to;
};

// Makes gtest print a parameter by its name instead of its bytes.
void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

class ColourRangeStepTest : public ViewerTest, public ::testing::WithParamInterface<Step> {};

// ">" and "<" move the range by one and wrap around at the ends; the caption follows.
TEST_P(ColourRangeStepTest, ButtonMovesTheRangeByOne)
{
    const Step& s = GetParam();
    f->Slider1->setValue(s.from);
    click(s.next ? f->cmdNext : f->cmdPrev);
    // For example, NextAtTopWrapsToZero: 5000000 + 1 exceeds Max, so cmdNext_Click sets Min, which
    // is 0.
    EXPECT_EQ(f->Slider1->Value(), s.to);
    EXPECT_EQ(f->Label6->Caption(), rangeCaption(s.to));
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, ColourRangeStepTest,
                         ::testing::Values(Step{"NextAtTopWrapsToZero", 5000000, true, 0},
                                           Step{"PrevAtZeroWrapsToTop", 0, false, 5000000},
                                           Step{"NextReachesTop", 4999999, true, 5000000},
                                           Step{"PrevReachesZero", 1, false, 0},
                                           Step{"NextInside", 2500000, true, 2500001},
                                           Step{"PrevInside", 2500000, false, 2499999}),
                         [](const ::testing::TestParamInfo<Step>& info) {
                             // The parameter's name becomes the test's name suffix.
                             return std::string(info.param.name);
                         });

using ColourRangeTest = ViewerTest;

// At the ends of the 32-bit range a step overflows; the message names the colour range, and
// the value stays.
TEST_F(ColourRangeTest, StepPastThe32BitRangeIsAnOverflowOfTheColourRange)
{
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // With the slider spanning the whole 32-bit range, plusOne or minusOne raises before any
    // comparison with Max or Min.
    f->Slider1->setRange(lowest, highest);
    for (const auto& [button, at] : {std::pair{f->cmdNext, highest}, std::pair{f->cmdPrev, lowest}}) {
        SCOPED_TRACE(button->objectName().toStdString());
        errors.clear();
        f->Slider1->setValue(at);
        click(button);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].kind, platform::ErrorKind::Overflow);
        // The message reads "The colour range left the 32-bit range.", from the `what` argument of
        // plusOne and minusOne.
        EXPECT_TRUE(errors[0].message.contains(QStringLiteral("colour range"))) << errors[0].message.toStdString();
        // The raise comes before setValue, so the value is unchanged.
        EXPECT_EQ(f->Slider1->Value(), at);
    }
}

TEST_F(ColourRangeTest, CaptionFollowsDraggingAndChanges)
{
    // Dragging the thumb reports each position.
    f->Slider1->setSliderDown(true);
    // With the thumb held down, moving it already rewrites the caption.
    f->Slider1->setSliderPosition(1234567);
    EXPECT_EQ(f->Label6->Caption(), rangeCaption(1234567));
    f->Slider1->setSliderDown(false);

    // Each event procedure on its own writes the caption from the value.
    {
        // The blocker suppresses the slider's signals, so setValue runs neither Scroll nor Change,
        // and the caption keeps 1234567.
        const QSignalBlocker quiet(f->Slider1);
        f->Slider1->setValue(42);
    }
    EXPECT_EQ(f->Label6->Caption(), rangeCaption(1234567));
    // Called directly, the procedure reads the value now in the slider, 42.
    f->Slider1_Scroll();
    EXPECT_EQ(f->Label6->Caption(), rangeCaption(42));
    {
        const QSignalBlocker quiet(f->Slider1);
        f->Slider1->setValue(4000000);
    }
    f->Slider1_Change();
    EXPECT_EQ(f->Label6->Caption(), rangeCaption(4000000));

    // Keys move the value too.
    QTest::keyClick(f->Slider1, Qt::Key_Home);
    EXPECT_EQ(f->Label6->Caption(), rangeCaption(0));
}

// Pins an intended behaviour (docs/behaviour.md): a new colour range shows only after Redraw.
TEST_F(ColourRangeTest, StepButtonsDoNotRepaint)
{
    render();
    const QImage hidden = f->PicHidden->image().copy();
    const QImage display = f->PicDisp->image().copy();
    click(f->cmdNext);
    click(f->cmdPrev);
    click(f->cmdPrev);
    // Three steps: 5000000 wraps to 0, 0 wraps back to 5000000, and 5000000 then becomes 4999999.
    EXPECT_EQ(f->Slider1->Value(), 4999999);
    EXPECT_TRUE(sameImage(f->PicHidden->image(), hidden));
    EXPECT_TRUE(sameImage(f->PicDisp->image(), display));
    // No drawing ran, so the process label never left its idle text.
    EXPECT_EQ(f->lblProcess->Caption(), QStringLiteral("None"));
}
