// SPDX-License-Identifier: MIT
#include "closerequest.h"

#include "x11closerequests.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace platform {

// Sees the window's close event and the creation of its native window, and every X event that
// Qt handles.
class CloseWatch::Filter : public QObject, public QAbstractNativeEventFilter {
public:
    // A native window that exists already sends no WinIdChange for itself, so it is watched at
    // once.
    explicit Filter(QWidget& window) : window_(window)
    {
        window.installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        if (window.testAttribute(Qt::WA_WState_Created))
            watchNativeWindow();
    }

    ~Filter() override
    {
        // The application may be gone before the window, so the native filter is removed only
        // while an instance remains.
        x11::stopWatching(nativeWindow_);
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    // Either Qt delivered the close event, or the X11 layer counts a request for this native
    // window that Qt has not handled yet.
    bool requested() const { return closed_ || x11::closeWaiting(nativeWindow_); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_) {
            if (event->type() == QEvent::Close)
                closed_ = true;
            else if (event->type() == QEvent::WinIdChange)
                watchNativeWindow();
        }
        // Returning false passes each event on, so the close itself and the id change still reach
        // the window.
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // Every X event that Qt handles is reported, so a waiting close request stops counting
        // once Qt takes it.
        if (eventType == "xcb_generic_event_t")
            x11::noteHandled(message);
        return false;
    }

private:
    void watchNativeWindow()
    {
        // The native window can be recreated under a new id; the old one is released before the
        // new one is watched.
        x11::stopWatching(nativeWindow_);
        nativeWindow_ = static_cast<std::uint32_t>(window_.internalWinId());
        x11::watchWindow(nativeWindow_);
    }

    QWidget& window_;
    std::uint32_t nativeWindow_ = 0;
    bool closed_ = false;
};

CloseWatch::CloseWatch(QWidget& window) : filter_(std::make_unique<Filter>(window)) {}

CloseWatch::~CloseWatch() = default;

bool CloseWatch::requested() const
{
    return filter_->requested();
}

} // namespace platform
