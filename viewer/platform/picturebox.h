// SPDX-License-Identifier: MIT
#pragma once

#include "gdi.h"
#include "gdihandles.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace platform {

// Mouse button codes of picture-box events: on a press or release the button that changed,
// on a move the sum of the buttons held.
enum MouseButtonCode : std::int16_t { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

// A picture box: a borderless widget that keeps a persistent image of its inner area. Drawing
// goes into the image (through its device context or with Line); Refresh puts the image on
// screen at once, and every change of the image reaches the screen by itself as soon as the
// event loop runs, so the screen never keeps what the image no longer holds. Cls restores the
// background picture, or fills the image with the background colour where there is none.
//
// The box works in the screen's own pixels (device pixels): its image, its ScaleWidth and
// ScaleHeight, its device context and its mouse positions, with (0, 0) at the top-left corner
// of the inner area. The image is shown one image pixel to one screen pixel, at any device
// pixel ratio. A box placed like any widget (by its geometry) has the device pixels that the
// screen gives that geometry (see deviceGeometry); a box sized by setInnerSize or in twips
// keeps that device size itself, also where it is no whole number of the widget's logical
// pixels, until its widget is given another size.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    HDC hDC() { return followSize(), &context_; }
    HBITMAP imageHandle() { return followSize(), &bitmap_; }
    const QImage& image() { return followSize(), image_; }

    float ScaleWidth() { return followSize(), static_cast<float>(image_.width()); }
    float ScaleHeight() { return followSize(), static_cast<float>(image_.height()); }

    // Outer size in twips, at the screen's twips per pixel (Screen). A negative or non-finite
    // size raises InvalidPropertyValue; an image that cannot be allocated raises OutOfMemory
    // and leaves the box as it was.
    void setOuterWidthTwips(float twips);
    void setOuterHeightTwips(float twips);
    // Inner size in device pixels.
    void setInnerSize(int width, int height);

    // The inner area in device pixels of the box's window, as the screen shows it.
    QRect deviceGeometry() const;

    void setPicture(const QImage& picture);
    void Cls();
    void Line(float x1, float y1, float x2, float y2, std::uint32_t colour);
    void Refresh();

    QColor backColor() const;

Q_SIGNALS:
    void MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
    void MouseMove(std::int16_t button, std::int16_t shift, float x, float y);
    void MouseUp(std::int16_t button, std::int16_t shift, float x, float y);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Reshape { KeepOverlap, Stretch };

    // Brings the image to the box's device size, after a change of its geometry or of the
    // screen's device pixel ratio. A hidden widget gets no resize events, so every use of the
    // image checks first.
    void followSize() noexcept;
    void adjustToScreen();
    QSize deviceSize() const;
    void reshapeImage(QSize size, Reshape how);
    QPointF devicePosition(const QMouseEvent* event) const;
    bool onOwnDevicePixel(const QMouseEvent* event) const;
    void handOn(const QMouseEvent* event);
    void setPixelIfInside(int x, int y, QRgb colour);

    QImage image_;
    QImage picture_;
    DeviceContext context_{&image_, false, this};
    BitmapObject bitmap_{&image_, this};
    // The device pixel ratio the image was last sized for (0 before the first time).
    double ratio_ = 0.0;
    // The device size given by setInnerSize or in twips, and the widget size that goes with it.
    std::optional<QSize> ownSize_;
    QSize ownLogicalSize_;
    // A press on one of the box's device pixels was delivered to the parent widget, and the
    // parent's mouse events go on to the box until every button is up (see eventFilter).
    bool pressHandedOn_ = false;
};

} // namespace platform
