// SPDX-License-Identifier: MIT
#include "picturebox.h"

#include "runtimeerror.h"
#include "screen.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

std::int16_t shiftCode(Qt::KeyboardModifiers modifiers)
{
    return static_cast<std::int16_t>((modifiers & Qt::ShiftModifier ? 1 : 0) |
                                     (modifiers & Qt::ControlModifier ? 2 : 0) |
                                     (modifiers & Qt::AltModifier ? 4 : 0));
}

std::int16_t buttonCode(Qt::MouseButtons buttons)
{
    return static_cast<std::int16_t>((buttons & Qt::LeftButton ? LeftButton : 0) |
                                     (buttons & Qt::RightButton ? RightButton : 0) |
                                     (buttons & Qt::MiddleButton ? MiddleButton : 0));
}

int twipsToPixels(float twips, float twipsPerPixel, const char* dimension)
{
    const double pixels = std::nearbyint(static_cast<double>(twips) / twipsPerPixel);
    // Checked before rounding: a small negative size must not round to a valid 0.
    if (!(twips >= 0.0f && pixels <= QWIDGETSIZE_MAX))
        raiseError(ErrorKind::InvalidPropertyValue,
              QStringLiteral("A picture cannot be %1 twips %2.")
                  .arg(static_cast<double>(twips))
                  .arg(QLatin1String(dimension)));
    return static_cast<int>(pixels);
}

// The device pixel that a logical edge at `position` (in the window's logical pixels) falls on.
// Qt's raster engine gives a widget, at any device pixel ratio, the device pixels from its left
// and top edges times the ratio, rounded half up, to its right and bottom edges, rounded alike:
// rounding the edges the same way makes the box's drawing area exactly the device pixels that
// the screen shows of it (at 1.5, PicDisp's 321 x 241 logical pixels at (328, 48) are the 482 x
// 362 device pixels from (492, 72)).
int deviceEdge(double position, double ratio)
{
    return static_cast<int>(std::floor(position * ratio + 0.5));
}

// The smallest logical size whose device pixels hold `device`.
QSize coveringLogicalSize(QSize device, double ratio)
{
    auto cover = [ratio](int pixels) {
        return static_cast<int>(std::min<double>(std::ceil(pixels / ratio), QWIDGETSIZE_MAX));
    };
    return QSize(cover(device.width()), cover(device.height()));
}

// 0x00BBGGRR, the colour value of the drawing calls, to a pixel.
QRgb toPixel(std::uint32_t colour)
{
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

} // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (parent)
        parent->installEventFilter(this);
}

QColor PictureBox::backColor() const
{
    return palette().color(QPalette::Base);
}

// A null image for an empty size; raises OutOfMemory, with the box unchanged, where the image
// cannot be allocated. KeepOverlap keeps the pixels the old and new sizes share and fills the
// rest with the background colour; Stretch scales the image and the background picture to the
// new size.
void PictureBox::reshapeImage(QSize size, Reshape how)
{
    QImage resized;
    QImage picture = picture_;
    if (!size.isEmpty()) {
        auto outOfMemory = [&] {
            raiseError(ErrorKind::OutOfMemory,
                  QStringLiteral("There is not enough memory for a picture of %1 × %2 pixels.")
                      .arg(size.width())
                      .arg(size.height()));
        };
        if (how == Reshape::Stretch && !image_.isNull()) {
            resized = image_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          .convertToFormat(QImage::Format_RGB32);
            if (!picture.isNull())
                picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            if (resized.isNull() || (!picture_.isNull() && picture.isNull()))
                outOfMemory();
        } else {
            resized = QImage(size, QImage::Format_RGB32);
            if (resized.isNull())
                outOfMemory();
            resized.fill(backColor());
            if (!image_.isNull()) {
                QPainter painter(&resized);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(0, 0, image_);
            }
        }
    }
    image_ = resized;
    picture_ = picture;
    imageChanged(this);
}

void PictureBox::setInnerSize(int width, int height)
{
    const QSize size(std::max(width, 0), std::max(height, 0));
    if (image_.size() != size)
        reshapeImage(size, Reshape::KeepOverlap);
    ratio_ = devicePixelRatio();
    ownSize_ = size;
    ownLogicalSize_ = coveringLogicalSize(size, ratio_);
    if (this->size() != ownLogicalSize_)
        resize(ownLogicalSize_);
}

QSize PictureBox::deviceSize() const
{
    return ownSize_ ? *ownSize_ : deviceGeometry().size();
}

QRect PictureBox::deviceGeometry() const
{
    const double ratio = devicePixelRatio();
    const QPoint topLeft = mapTo(window(), QPoint(0, 0));
    const QPoint origin(deviceEdge(topLeft.x(), ratio), deviceEdge(topLeft.y(), ratio));
    if (ownSize_)
        return QRect(origin, *ownSize_);
    const QPoint end(deviceEdge(topLeft.x() + width(), ratio), deviceEdge(topLeft.y() + height(), ratio));
    return QRect(origin, QSize(end.x() - origin.x(), end.y() - origin.y()));
}

void PictureBox::setOuterWidthTwips(float twips)
{
    setInnerSize(twipsToPixels(twips, Screen::TwipsPerPixelX(), "wide"), deviceSize().height());
}

void PictureBox::setOuterHeightTwips(float twips)
{
    setInnerSize(deviceSize().width(), twipsToPixels(twips, Screen::TwipsPerPixelY(), "high"));
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture;
}

void PictureBox::Cls()
{
    followSize();
    if (image_.isNull())
        return;
    imageChanged(this);
    if (picture_.size() == image_.size() && picture_.format() == image_.format()) {
        image_ = picture_;
        return;
    }
    image_.fill(backColor());
    if (!picture_.isNull()) {
        QPainter painter(&image_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture_);
    }
}

void PictureBox::setPixelIfInside(int x, int y, QRgb colour)
{
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
        reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = colour;
}

// A one-pixel solid line, both end points included.
void PictureBox::Line(float x1, float y1, float x2, float y2, std::uint32_t colour)
{
    followSize();
    const QRgb pixel = toPixel(colour);
    auto coordinate = [](float v) {
        return static_cast<long long>(std::nearbyint(std::clamp(static_cast<double>(v), -1e9, 1e9)));
    };
    long long x = coordinate(x1), y = coordinate(y1);
    const long long xEnd = coordinate(x2), yEnd = coordinate(y2);
    const long long dx = std::llabs(xEnd - x), dy = -std::llabs(yEnd - y);
    const int stepX = x < xEnd ? 1 : -1, stepY = y < yEnd ? 1 : -1;
    long long error = dx + dy;
    imageChanged(this);
    for (;;) {
        if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
            setPixelIfInside(static_cast<int>(x), static_cast<int>(y), pixel);
        if (x == xEnd && y == yEnd)
            break;
        const long long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void PictureBox::Refresh()
{
    if (isVisible())
        repaint();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    followSize();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), backColor());
    if (ratio_ == 1.0) {
        painter.drawImage(0, 0, image_);
        return;
    }
    // In device units, from the box's first device pixel, which may lie a fraction of a device
    // pixel off the widget's own origin: one image pixel to one screen pixel.
    const QPointF widgetOrigin = QPointF(mapTo(window(), QPoint(0, 0))) * ratio_;
    painter.scale(1.0 / ratio_, 1.0 / ratio_);
    painter.drawImage(QPointF(deviceGeometry().topLeft()) - widgetOrigin, image_);
}

void PictureBox::followSize() noexcept
{
    try {
        adjustToScreen();
    } catch (const RuntimeError& error) {
        // This can run inside a paint or resize event: the error box waits for the event loop.
        QTimer::singleShot(0, this, [error] { reportError(error); });
    } catch (...) {
        QTimer::singleShot(0, this, [] {
            reportError(RuntimeError(ErrorKind::OutOfMemory,
                                     std::string("There is not enough memory for the picture.")));
        });
    }
}

// On a screen of another device pixel ratio (the window moved to another screen, or the
// screen's scale changed), a box placed by its geometry gets the device pixels of that
// geometry on the new screen, and shows its picture stretched to them until it is drawn anew:
// the display shows the last picture, coarser or finer, until the next Render or Redraw, and
// the background picture of a selection under way is stretched alike. A box with a device size
// of its own (PicHidden, the full-size picture) keeps it and its pixels.
void PictureBox::adjustToScreen()
{
    const double ratio = devicePixelRatio();
    const bool ratioChanged = ratio != ratio_;
    if (ownSize_ && !ratioChanged && size() != ownLogicalSize_)
        ownSize_.reset(); // the widget was given another size: the box follows its geometry again
    if (ownSize_) {
        ratio_ = ratio;
        if (ratioChanged) {
            ownLogicalSize_ = coveringLogicalSize(*ownSize_, ratio);
            resize(ownLogicalSize_);
        }
        return;
    }
    const QSize wanted = deviceGeometry().size();
    if (image_.size() != wanted)
        reshapeImage(wanted, ratioChanged && ratio_ != 0.0 ? Reshape::Stretch : Reshape::KeepOverlap);
    ratio_ = ratio;
}

bool PictureBox::event(QEvent* event)
{
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    else if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    const bool handled = QWidget::event(event);
    // Qt 6.6 and later tell a change of the ratio on the same screen too.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    const bool ratioMayHaveChanged = event->type() == QEvent::ScreenChangeInternal ||
                                     event->type() == QEvent::DevicePixelRatioChange;
#else
    const bool ratioMayHaveChanged = event->type() == QEvent::ScreenChangeInternal;
#endif
    if (ratioMayHaveChanged) {
        followSize();
        update();
    }
    return handled;
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followSize();
}

void PictureBox::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    followSize();
}

// The pointer in device pixels of the inner area. Qt hands a widget its position rounded to
// whole logical pixels; the position in the window (the scene position) keeps the device
// pixel. An event made without a scene position carries the local one there instead, so the
// scene position is taken only where it agrees with the local one. At a ratio of 1 the local
// position is the device position.
QPointF PictureBox::devicePosition(const QMouseEvent* event) const
{
    const double ratio = devicePixelRatio();
    if (ratio == 1.0)
        return event->position();
    const QPointF offset(mapTo(window(), QPoint(0, 0)));
    QPointF local = event->position();
    const QPointF fromScene = event->scenePosition() - offset;
    if (std::abs(fromScene.x() - local.x()) < 1.0 && std::abs(fromScene.y() - local.y()) < 1.0)
        local = fromScene;
    return (local + offset) * ratio - QPointF(deviceGeometry().topLeft());
}

// At a fractional device pixel ratio the screen gives the box device pixels up to half a pixel
// beyond its logical edges (deviceEdge), and Qt 6.8 and later deliver a press there to the
// widget under that point in logical pixels, the parent. Such a press, and the moves and
// releases that follow it until every button is up, are handed on to the box, as Qt would
// deliver them had it picked the box.
bool PictureBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parentWidget())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!onOwnDevicePixel(static_cast<QMouseEvent*>(event)))
            return false;
        pressHandedOn_ = true;
        if (focusPolicy() & Qt::ClickFocus)
            setFocus(Qt::MouseFocusReason);
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (!pressHandedOn_)
            return false;
        break;
    default:
        return false;
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->buttons() == Qt::NoButton)
        pressHandedOn_ = false;
    handOn(mouse);
    return true;
}

// Whether the pointer of an event delivered to the parent lies on a device pixel of this box.
bool PictureBox::onOwnDevicePixel(const QMouseEvent* event) const
{
    if (!isVisible() || !isEnabled())
        return false;
    const QPointF device = event->scenePosition() * devicePixelRatio();
    return deviceGeometry().contains(QPoint(static_cast<int>(std::floor(device.x())),
                                            static_cast<int>(std::floor(device.y()))));
}

void PictureBox::handOn(const QMouseEvent* event)
{
    const QPointF local = event->scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
    QMouseEvent own(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
                    event->buttons(), event->modifiers(), event->pointingDevice());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: mousePressEvent(&own); break;
    case QEvent::MouseMove: mouseMoveEvent(&own); break;
    default: mouseReleaseEvent(&own); break;
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = devicePosition(event);
    Q_EMIT MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()),
                     static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = devicePosition(event);
    Q_EMIT MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()),
                     static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = devicePosition(event);
    Q_EMIT MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()),
                   static_cast<float>(at.x()), static_cast<float>(at.y()));
}

} // namespace platform
