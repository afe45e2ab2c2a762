// Every test of the Windows run has a time limit: one that hangs (a request that never arrives,
// a pipe never closed) fails with its name instead of stopping the run silently. There is no
// safe way to stop a single stuck test, so the whole run ends, with a failure status.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace kavilo::test {
namespace {

using Clock = std::chrono::steady_clock;

// KAVILO_TEST_TIME_LIMIT in seconds, 90 by default: far above the slowest test under Wine.
std::chrono::seconds timeLimit() {
    if (auto text = environmentVariable("KAVILO_TEST_TIME_LIMIT")) {
        try {
            const int seconds = std::stoi(*text);
            if (seconds > 0) return std::chrono::seconds(seconds);
        } catch (const std::exception&) {
        }
    }
    return std::chrono::seconds(90);
}

// What the watching thread reads; never freed, so the thread may outlive the test program's
// static objects at exit.
struct Watched {
    std::chrono::seconds limit = timeLimit();
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    std::optional<Clock::time_point> deadline;
};

[[noreturn]] void watch(Watched& state) {
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (!state.deadline) {
            state.changed.wait(lock);
            continue;
        }
        const auto deadline = *state.deadline;
        if (state.changed.wait_until(lock, deadline, [&] { return state.deadline != deadline; })) continue;
        std::fprintf(stderr, "[  TIMEOUT ] %s ran longer than %lld s: a hang counts as a failure\n",
                     state.name.c_str(), static_cast<long long>(state.limit.count()));
        std::fflush(stderr);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
}

class TimeLimit final : public ::testing::EmptyTestEventListener {
  public:
    TimeLimit() : state_(*new Watched) {
        std::thread([&state = state_] { watch(state); }).detach();
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard guard(state_.mutex);
        state_.name = std::string(test.test_suite_name()) + "." + test.name();
        state_.deadline = Clock::now() + state_.limit;
        state_.changed.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard guard(state_.mutex);
        state_.deadline.reset();
        state_.changed.notify_all();
    }

  private:
    Watched& state_;
};

// Installed before main: gtest_main runs the tests.
const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TimeLimit);
    return true;
}();

}  // namespace
}  // namespace kavilo::test
