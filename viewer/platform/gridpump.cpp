// SPDX-License-Identifier: MIT
#include "gridpump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QInputMethodEvent>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kRunEvery = 16ms;
constexpr auto kLookEvery = 1000us; // in microseconds, so that half of it is not rounded to 0
// Points differ in cost by orders of magnitude (a point outside the set escapes at once, one on
// its border runs to MaxIt): after a cheap stretch the stride may meet costly points, and it is
// kept short enough that even then the next look is not long in coming.
constexpr std::int32_t kLongestStride = 64;

} // namespace

// An application-wide event filter for the pump's lifetime: holds back what could change a
// field or run an event procedure of the window.
class GridPump::Hold : public QObject {
public:
    explicit Hold(QWidget& window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }

    ~Hold() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (auto& [receiver, event] : inputMethodEvents_)
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::InputMethod:
            inputMethodEvents_.emplace_back(receiver, static_cast<QInputMethodEvent*>(event)->clone());
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (!ofTheWindow(receiver))
                return false;
            event->ignore();
            return true;
        case QEvent::Timer:
            return ofTheWindow(receiver);
        default:
            return false;
        }
    }

private:
    bool ofTheWindow(QObject* receiver) const
    {
        auto* widget = qobject_cast<QWidget*>(receiver);
        return widget && window_.isAncestorOf(widget);
    }

    QWidget& window_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QInputMethodEvent>>> inputMethodEvents_;
};

GridPump::GridPump(QWidget& window)
    : hold_(std::make_unique<Hold>(window)), lastLook_(Clock::now()), lastRun_(lastLook_)
{
}

GridPump::~GridPump()
{
    hold_.reset();
    if (ran_)
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
}

bool GridPump::clockSaysDue() noexcept
{
    const Clock::time_point now = Clock::now();
    const Clock::duration sinceLook = now - lastLook_;
    if (sinceLook < kLookEvery / 2 && stride_ < kLongestStride)
        stride_ *= 2;
    else if (sinceLook > kLookEvery * 2)
        stride_ = 1;
    stepsUntilClock_ = stride_;
    lastLook_ = now;
    return now - lastRun_ >= kRunEvery;
}

void GridPump::run()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ran_ = true;
    // The time spent on events is no computing: the next looks count from here.
    lastRun_ = lastLook_ = Clock::now();
}

} // namespace platform
