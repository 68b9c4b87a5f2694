// SPDX-License-Identifier: MIT
#include "rowworkers.h"

#include "platform/processors.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rowworkers {
namespace {

int& configuredThreads()
{
    static int threads = 0; // 0: the usable processors
    return threads;
}

int& startableThreads()
{
    static int threads = -1; // -1: as many as the system gives
    return threads;
}

// Starts worker number `index` of a render, or raises std::system_error where it cannot be.
template <typename Work>
std::jthread startWorker(int index, Work& work)
{
    if (startableThreads() >= 0 && index >= startableThreads())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread start limited for a test");
    return std::jthread(work);
}

// Which rows are finished. The waiting thread looks at them once per screen refresh, or at
// once when the last one is done: a wake-up per row would take time from the workers.
struct FinishedRows {
    explicit FinishedRows(std::int32_t rows) : done(static_cast<std::size_t>(rows), false) {}

    void mark(std::int32_t row)
    {
        bool last = false;
        {
            const std::lock_guard hold(lock);
            done[static_cast<std::size_t>(row)] = true;
            last = ++count == static_cast<std::int32_t>(done.size());
        }
        if (last)
            allDone.notify_one();
    }

    std::mutex lock;
    std::condition_variable allDone;
    std::vector<bool> done;
    std::int32_t count = 0;
};

} // namespace

int threadCount()
{
    return configuredThreads() > 0 ? configuredThreads() : platform::usableProcessors();
}

ThreadCountScope::ThreadCountScope(int threads) : saved_(configuredThreads())
{
    configuredThreads() = threads;
}

ThreadCountScope::~ThreadCountScope()
{
    configuredThreads() = saved_;
}

ThreadStartLimit::ThreadStartLimit(int startable) : saved_(startableThreads())
{
    startableThreads() = startable;
}

ThreadStartLimit::~ThreadStartLimit()
{
    startableThreads() = saved_;
}

Outcome computeRows(std::int32_t rows, int threads, const RowWork& work,
                    const std::function<void(std::int32_t)>& finished,
                    const std::function<bool()>& whileWaiting)
{
    using namespace std::chrono_literals;
    FinishedRows progress(rows);
    std::atomic<std::int32_t> nextRow{0};
    auto worker = [&](const std::stop_token& stop) noexcept {
        platform::clearWideVectorState();
        while (!stop.stop_requested()) {
            const std::int32_t row = nextRow.fetch_add(1, std::memory_order_relaxed);
            if (row >= rows)
                return;
            work(row, stop);
            if (!stop.stop_requested())
                progress.mark(row);
        }
    };
    // Destroyed first on every way out: each jthread is asked to stop, then joined.
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        try {
            workers.push_back(startWorker(t, worker));
        } catch (const std::system_error&) {
            // Under a limit on threads: the rows go to those that did start.
            break;
        }
    }
    if (workers.empty())
        return Outcome::NoThreads;

    std::int32_t reported = 0;
    while (reported < rows) {
        std::int32_t reached = reported;
        {
            std::unique_lock hold(progress.lock);
            progress.allDone.wait_for(hold, 16ms, [&] { return progress.count == rows; });
            while (reached < rows && progress.done[static_cast<std::size_t>(reached)])
                ++reached;
        }
        if (reached > reported) {
            finished(reached - reported);
            reported = reached;
        }
        if (reported < rows && whileWaiting())
            return Outcome::Stopped;
    }
    return Outcome::Done;
}

} // namespace rowworkers
