/*
 * Worker i runs only what is in _tasks[i], and an empty function marks it idle. addTask fills a
 * slot and wakes the workers; destroy ends them. One mutex guards the slots, the thread list and
 * _running.
 */
#include "audio/linux/AudioEngineThreadPool.h"

namespace kite {
namespace experimental {

AudioEngineThreadPool::AudioEngineThreadPool(int threads) : _initialThreads(threads)
{
    // Held so that workers already started cannot look at _tasks while it is still growing.
    std::lock_guard<std::mutex> guard(_queueMutex);
    _threads.reserve(static_cast<size_t>(threads));
    _tasks.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        _tasks.emplace_back();
        _threads.emplace_back(&AudioEngineThreadPool::threadFunc, this, static_cast<size_t>(i));
    }
}

AudioEngineThreadPool::~AudioEngineThreadPool()
{
    destroy();
}

void AudioEngineThreadPool::addTask(const Task& task)
{
    {
        std::lock_guard<std::mutex> guard(_queueMutex);
        if (!_running)
            return;
        bool placed = false;
        for (Task& slot : _tasks) {
            if (!slot) {
                slot = task;
                placed = true;
                break;
            }
        }
        if (!placed) {
            _tasks.push_back(task);
            _threads.emplace_back(&AudioEngineThreadPool::threadFunc, this, _tasks.size() - 1);
        }
    }
    // All workers share one condition, so notify_one could wake one whose slot is empty.
    _taskCondition.notify_all();
}

void AudioEngineThreadPool::destroy()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(_queueMutex);
        _running = false;
        // Joining happens outside the lock, which the workers need to leave their loop. A second
        // call finds no threads.
        threads.swap(_threads);
    }
    _taskCondition.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

int AudioEngineThreadPool::workerCount() const
{
    std::lock_guard<std::mutex> guard(_queueMutex);
    return static_cast<int>(_tasks.size());
}

void AudioEngineThreadPool::threadFunc(size_t index)
{
    std::unique_lock<std::mutex> lock(_queueMutex);
    while (_running) {
        if (_tasks[index]) {
            // Run from a copy, since addTask may reallocate _tasks meanwhile. The slot stays
            // filled until the task returns, which marks the worker busy.
            Task task = _tasks[index];
            lock.unlock();
            task();
            lock.lock();
            _tasks[index] = nullptr;
            continue;
        }
        _taskCondition.wait(lock, [this, index] { return !_running || static_cast<bool>(_tasks[index]); });
    }
}

} // namespace experimental
} // namespace kite
