/*
 * Runs queued tasks on one worker thread per task type and passes each callback to a scheduler
 * after its task returns. enqueue() pushes a task and its callback onto two parallel deques, and
 * run() takes the front of both; every change to them is made to both under one lock, which keeps
 * them in step. The workers share one atomic scheduler pointer.
 */
#include "base/AsyncTaskPool.h"

#include <atomic>
#include <new>
#include <system_error>
#include <utility>

#include "base/Scheduler.h"

namespace kite {

namespace {
AsyncTaskPool* s_pool = nullptr;
std::atomic<Scheduler*> s_callbackScheduler{nullptr};
} // namespace

// The worker starts once every other member exists.
AsyncTaskPool::ThreadTasks::ThreadTasks()
{
    worker = std::thread([this] { run(); });
}

AsyncTaskPool::ThreadTasks::~ThreadTasks()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stop = true;
        tasks.clear();
        taskCallbacks.clear();
    }
    condition.notify_all();
    if (worker.joinable())
        worker.join();
}

void AsyncTaskPool::ThreadTasks::clear()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    tasks.clear();
    taskCallbacks.clear();
}

void AsyncTaskPool::ThreadTasks::enqueue(const TaskCallBack& callback, void* callbackParam, std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        tasks.push_back(std::move(task));
        taskCallbacks.push_back(AsyncTaskCallBack{callback, callbackParam});
    }
    condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::run()
{
    for (;;) {
        std::function<void()> task;
        AsyncTaskCallBack callback;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            condition.wait(lock, [this] { return stop || !tasks.empty(); });
            // The wait ends on stop or on work, so an empty queue here means stop.
            if (tasks.empty())
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
            callback = std::move(taskCallbacks.front());
            taskCallbacks.pop_front();
        }
        // Runs unlocked, so enqueue() and clear() need not wait for a long task. An empty function
        // is skipped, but its callback is still sent.
        if (task)
            task();
        Scheduler* scheduler = s_callbackScheduler.load(std::memory_order_acquire);
        if (scheduler && callback.callback) {
            // Captured by copy, because the local is gone by the next round. The parameter is a
            // bare pointer and must stay valid until the callback has run.
            scheduler->performFunctionInEngineThread([callback] { callback.callback(callback.parameter); });
        }
    }
}

void AsyncTaskPool::setCallbackScheduler(Scheduler* scheduler)
{
    s_callbackScheduler.store(scheduler, std::memory_order_release);
}

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    if (!s_pool) {
        try {
            s_pool = new (std::nothrow) AsyncTaskPool();
        } catch (const std::system_error&) {
            // A worker thread could not be started; the ones already started have been joined.
            s_pool = nullptr;
        }
    }
    return s_pool;
}

void AsyncTaskPool::destoryInstance()
{
    // Waits for the running tasks, since each queue's destructor joins its worker.
    delete s_pool;
    s_pool = nullptr;
}

void AsyncTaskPool::stopTasks(TaskType type)
{
    const int index = static_cast<int>(type);
    // Keeps values cast from outside 0 to 2 away from the array.
    if (index < 0 || index >= kTypeCount)
        return;
    _threadTasks[index].clear();
}

void AsyncTaskPool::enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam,
                            std::function<void()> task)
{
    const int index = static_cast<int>(type);
    if (index < 0 || index >= kTypeCount)
        return;
    _threadTasks[index].enqueue(callback, callbackParam, std::move(task));
}

} // namespace kite
