// SPDX-License-Identifier: MIT
// The rows of one render shared out among worker threads. The grid points are independent and
// the kernel keeps no state, so rows can be computed in any order and at once; what the user
// sees stays in order: the rows finished from row 0 on, without gaps.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>

namespace rowworkers {

// The number of threads a render computes its grid on: the processors this program may run on,
// unless set otherwise for a scope. With 1 the render is the single loop on the calling thread.
int threadCount();

// Sets threadCount() for the lifetime of the object, then restores the number before it.
class ThreadCountScope {
public:
    explicit ThreadCountScope(int threads);
    ~ThreadCountScope();
    ThreadCountScope(const ThreadCountScope&) = delete;
    ThreadCountScope& operator=(const ThreadCountScope&) = delete;

private:
    int saved_;
};

// Computes one row. Runs on a worker thread, must not throw, and should leave its row soon
// after `stop` is requested.
using RowWork = std::function<void(std::int32_t row, const std::stop_token& stop)>;

// How computeRows ended.
enum class Outcome {
    Done,       // every row is computed
    Stopped,    // `whileWaiting` asked to stop; the workers are stopped, some rows unfinished
    NoThreads,  // no worker thread could be started (a limit on threads); no row is computed
};

// Computes rows 0 to rows - 1 with `work` on up to `threads` worker threads; each takes the next
// row that no thread has taken as soon as it is free, so slow rows keep no core idle. Where
// fewer threads can be started (a limit on processes or threads), the rows are shared among
// those that could. The calling thread waits: whenever the rows finished from row 0 on, without
// gaps, have grown, it passes how many more there are to `finished`, and about every 16 ms it
// calls `whileWaiting`, which may let other work of the calling thread run and answers whether
// to stop.
Outcome computeRows(std::int32_t rows, int threads, const RowWork& work,
                    const std::function<void(std::int32_t)>& finished,
                    const std::function<bool()>& whileWaiting);

// For tests: while it lives, the threads of a render after the first `startable` fail to start,
// as under a limit on processes or threads (std::system_error, as std::jthread raises then).
class ThreadStartLimit {
public:
    explicit ThreadStartLimit(int startable);
    ~ThreadStartLimit();
    ThreadStartLimit(const ThreadStartLimit&) = delete;
    ThreadStartLimit& operator=(const ThreadStartLimit&) = delete;

private:
    int saved_;
};

} // namespace rowworkers
