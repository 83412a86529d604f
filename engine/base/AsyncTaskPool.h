#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kite {

class Scheduler;

// Three background queues, each with a worker thread of its own. A task runs on its queue's worker;
// its callback runs afterwards on the main thread, during the scheduler's next update.
class AsyncTaskPool
{
public:
    typedef std::function<void(void*)> TaskCallBack;

    enum class TaskType
    {
        FILE_IO = 0,
        NETWORK = 1,
        GENERAL = 2
    };
    static constexpr int kTypeCount = 3;

    // One queue with its worker.
    struct ThreadTasks
    {
        struct AsyncTaskCallBack
        {
            TaskCallBack callback;
            void* parameter = nullptr;
        };

        ThreadTasks();
        // Drops what waits, lets the running task finish and joins the worker.
        ~ThreadTasks();
        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        // Drops every waiting task and its callback; a task already taken still runs and reports.
        void clear();
        void enqueue(const TaskCallBack& callback, void* callbackParam, std::function<void()> task);

        std::thread worker;
        std::deque<std::function<void()>> tasks;
        std::deque<AsyncTaskCallBack> taskCallbacks;
        std::mutex queueMutex;
        std::condition_variable condition;
        bool stop = false;

    private:
        void run();
    };

    // Null when the workers cannot be started.
    static AsyncTaskPool* getInstance();
    // Stops the queues from the last type down, each after its running task; safe with no pool.
    static void destoryInstance();

    // The scheduler whose thread runs the callbacks; the director sets its own and clears it when
    // it goes. Without one the callbacks are dropped: there is no main thread to report to.
    static void setCallbackScheduler(Scheduler* scheduler);

    // Drops the waiting tasks of one type; other values do nothing.
    void stopTasks(TaskType type);
    // Queues a task; callback(callbackParam) follows on the main thread once it has run.
    void enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam, std::function<void()> task);

private:
    AsyncTaskPool() = default;
    ~AsyncTaskPool() = default;

    ThreadTasks _threadTasks[kTypeCount];
};

} // namespace kite
