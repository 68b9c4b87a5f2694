// SPDX-License-Identifier: MIT
// The rows of a render shared among worker threads when only some of them can be started.
#include "rowworkers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

namespace rowworkers {
// Names the outcome in a failure message.
void PrintTo(Outcome outcome, std::ostream* out)
{
    *out << (outcome == Outcome::Done ? "Done" : outcome == Outcome::Stopped ? "Stopped" : "NoThreads");
}
} // namespace rowworkers

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kRows = 64;
constexpr int kThreadsAsked = 3;

// What the workers did: which thread computed each row, and how often.
struct Record {
    std::mutex lock;
    std::condition_variable arrival;
    std::set<std::thread::id> threads;
    std::vector<int> computed = std::vector<int>(kRows, 0);

    // Each thread, at its first row, waits a while for every asked thread to arrive, so that
    // all threads that did start take rows before the first one runs out of them.
    void computeRow(std::int32_t row)
    {
        std::unique_lock hold(lock);
        if (threads.insert(std::this_thread::get_id()).second) {
            arrival.notify_all();
            arrival.wait_for(hold, 1s, [this] { return threads.size() == static_cast<std::size_t>(kThreadsAsked); });
        }
        ++computed[static_cast<std::size_t>(row)];
    }
};

struct Limit {
    int startable;
    rowworkers::Outcome outcome;
    std::size_t threadsThatWorked;
};

class SharedRowsUnderAThreadLimit : public ::testing::TestWithParam<Limit> {};

TEST_P(SharedRowsUnderAThreadLimit, RowsGoToTheThreadsThatStarted)
{
    const rowworkers::ThreadStartLimit limit(GetParam().startable);
    Record record;
    std::int32_t reported = 0;
    const rowworkers::Outcome outcome = rowworkers::computeRows(
        kRows, kThreadsAsked, [&record](std::int32_t row, const std::stop_token&) { record.computeRow(row); },
        [&reported](std::int32_t more) { reported += more; }, [] { return false; });

    EXPECT_EQ(outcome, GetParam().outcome);
    EXPECT_EQ(record.threads.size(), GetParam().threadsThatWorked);
    EXPECT_EQ(record.threads.count(std::this_thread::get_id()), 0u) << "a row ran on the waiting thread";
    const int timesEach = GetParam().outcome == rowworkers::Outcome::Done ? 1 : 0;
    for (std::int32_t row = 0; row < kRows; ++row)
        EXPECT_EQ(record.computed[static_cast<std::size_t>(row)], timesEach) << "row " << row;
    EXPECT_EQ(reported, timesEach * kRows);
}

INSTANTIATE_TEST_SUITE_P(Limits, SharedRowsUnderAThreadLimit,
                         ::testing::Values(Limit{0, rowworkers::Outcome::NoThreads, 0},
                                           Limit{1, rowworkers::Outcome::Done, 1},
                                           Limit{2, rowworkers::Outcome::Done, 2},
                                           Limit{-1, rowworkers::Outcome::Done, 3}),
                         [](const ::testing::TestParamInfo<Limit>& info) {
                             return info.param.startable < 0 ? std::string("NoLimit")
                                                             : std::to_string(info.param.startable) + "Start";
                         });

} // namespace
