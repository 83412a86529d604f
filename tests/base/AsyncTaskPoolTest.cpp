/*
 * Checks the task pool against the scheduler: work is queued under a task type and runs on a
 * worker thread, and its callback waits until the scheduler updates on the main thread. Tests
 * follow both halves through atomics that workers set and through plain vectors that the callbacks
 * fill. Promises or short sleeps hold a task open, so that stopping, destroying or resetting meets
 * a running task. Each test starts from the director's instance, and teardown removes the pool
 * before the engine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "base/AsyncTaskPool.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "base/Scheduler.h"

using namespace kite;
using TaskType = AsyncTaskPool::TaskType;

namespace {

// Waits (bounded) until the predicate holds; false on time-out.
template <class Pred> bool waitFor(Pred pred)
{
    // Up to 2000 sleeps of one millisecond, so a condition that never comes true fails after two
    // seconds or a little more instead of hanging the run.
    for (int i = 0; i < 2000; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, so a condition met during the final sleep still counts.
    return pred();
}

class AsyncTaskPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        director = Director::getInstance();
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override
    {
        // Destroying is allowed when no pool exists, so this also suits tests that have already
        // got rid of theirs.
        AsyncTaskPool::destoryInstance();
        shutdownEngine();
    }
    // Delivers the callbacks queued so far, the way a frame does.
    void frame() { director->getScheduler()->update(1.0f / 60); }

    Director* director = nullptr;
    std::thread::id mainThread;
};

TEST_F(AsyncTaskPoolTest, TasksRunInOrderOffTheMainThreadAndReportDuringUpdate)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(AsyncTaskPool::getInstance(), pool);

    std::mutex lock;
    std::vector<int> ran;
    std::vector<std::thread::id> taskThreads;
    std::vector<int> reported;
    std::vector<std::thread::id> callbackThreads;
    std::atomic<int> done{0};
    // Callbacks receive pointers into this array and read them only during frame(), so it must
    // stay in place until then.
    int params[20];
    for (int i = 0; i < 20; ++i) {
        params[i] = i;
        pool->enqueue(
            TaskType::FILE_IO,
            [&](void* p) {
                reported.push_back(*static_cast<int*>(p));
                callbackThreads.push_back(std::this_thread::get_id());
            },
            &params[i],
            [&, i] {
                std::lock_guard<std::mutex> guard(lock);
                ran.push_back(i);
                taskThreads.push_back(std::this_thread::get_id());
                // Counted last, after both vectors are written, so a total of 20 means every task
                // has recorded itself.
                ++done;
            });
    }
    ASSERT_TRUE(waitFor([&] { return done == 20; }));
    // Finished tasks report only when the scheduler runs.
    EXPECT_TRUE(reported.empty());
    frame();

    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(reported, expected);
    for (const auto& id : taskThreads) {
        EXPECT_NE(id, mainThread);
        // All tasks of one type share a single worker thread, which is what keeps them in the
        // order they were queued.
        EXPECT_EQ(id, taskThreads.front());
    }
    for (const auto& id : callbackThreads)
        EXPECT_EQ(id, mainThread);
}

TEST_F(AsyncTaskPoolTest, QueuesOfDifferentTypesDoNotWaitForEachOther)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> networkRan{false};
    std::atomic<bool> generalRan{false};
    // Blocks the file worker until the gate opens. If the types shared a worker, the next two
    // tasks could not run and the wait below would time out. The future is captured by value, so
    // the worker holds its own copy.
    pool->enqueue(TaskType::FILE_IO, nullptr, nullptr, [opened] { opened.wait(); });
    pool->enqueue(TaskType::NETWORK, nullptr, nullptr, [&] { networkRan = true; });
    pool->enqueue(TaskType::GENERAL, nullptr, nullptr, [&] { generalRan = true; });
    EXPECT_TRUE(waitFor([&] { return networkRan && generalRan; }));
    // Opened only after the check, so the file task is still blocked while the other two run.
    gate.set_value();
}

TEST_F(AsyncTaskPoolTest, StopTasksDropsWaitingTasksButNotTheRunningOne)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    // Idle queue and a type out of range: nothing happens.
    pool->stopTasks(TaskType::GENERAL);
    pool->stopTasks(static_cast<TaskType>(7));

    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> started{false};
    std::atomic<int> ran{0};
    std::vector<int> reported;
    int params[6] = {0, 1, 2, 3, 4, 5};
    auto report = [&](void* p) { reported.push_back(*static_cast<int*>(p)); };
    pool->enqueue(TaskType::NETWORK, report, &params[0], [&, opened] {
        started = true;
        opened.wait();
        ++ran;
    });
    // The first task must already be running before the stop; if it were still waiting it would be
    // dropped too, and the count would be 0 instead of 1.
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
    for (int i = 1; i < 6; ++i)
        pool->enqueue(TaskType::NETWORK, report, &params[i], [&] { ++ran; });
    pool->stopTasks(TaskType::NETWORK);
    gate.set_value();

    // The queue still works after a stop.
    std::atomic<bool> later{false};
    // Reuses the parameter of the last dropped task. It sets its own flag and leaves the counter
    // alone, so the counter covers only the tasks queued before the stop.
    pool->enqueue(TaskType::NETWORK, report, &params[5], [&] { later = true; });
    ASSERT_TRUE(waitFor([&] { return later.load(); }));
    frame();
    EXPECT_EQ(ran.load(), 1);
    // The 0 comes from the task that was running and the 5 from the one queued after the stop. A
    // dropped task that still reported would add 1 to 4 or a second 5.
    EXPECT_EQ(reported, (std::vector<int>{0, 5}));
}

TEST_F(AsyncTaskPoolTest, DestroyWaitsForTheRunningTaskAndKeepsItsCallback)
{
    AsyncTaskPool::destoryInstance(); // no pool yet: nothing
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> queuedRan{false};
    int reports = 0;
    pool->enqueue(
        TaskType::GENERAL, [&](void*) { ++reports; }, nullptr,
        [&] {
            started = true;
            // Long enough for the second task to be queued and the pool destroyed while this one
            // is still running.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        });
    pool->enqueue(
        TaskType::GENERAL, [&](void*) { ++reports; }, nullptr, [&] { queuedRan = true; });
    ASSERT_TRUE(waitFor([&] { return started.load(); }));

    AsyncTaskPool::destoryInstance();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(queuedRan.load());
    // The finished task's callback is delivered by the scheduler although the pool is gone. The
    // dropped task's callback went with it, hence one report.
    frame();
    EXPECT_EQ(reports, 1);

    // A new pool comes with new workers.
    std::atomic<bool> fresh{false};
    AsyncTaskPool::getInstance()->enqueue(TaskType::GENERAL, nullptr, nullptr, [&] { fresh = true; });
    EXPECT_TRUE(waitFor([&] { return fresh.load(); }));
}

TEST_F(AsyncTaskPoolTest, DirectorResetStopsThePool)
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    AsyncTaskPool::getInstance()->enqueue(TaskType::FILE_IO, nullptr, nullptr, [&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
    director->end();
    director->mainLoop();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // Checked straight after the loop pass with no waiting, so the reset itself must have waited
    // for the 50 ms task.
    EXPECT_TRUE(finished.load());
}

} // namespace
