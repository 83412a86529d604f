#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kite {
namespace experimental {

// The decoder threads of the audio engine: one task slot per worker. A task goes to the first
// idle worker; when every worker is busy, the pool grows by one thread for it.
class AudioEngineThreadPool
{
public:
    using Task = std::function<void()>;

    explicit AudioEngineThreadPool(int threads = 6);
    ~AudioEngineThreadPool();
    AudioEngineThreadPool(const AudioEngineThreadPool&) = delete;
    AudioEngineThreadPool& operator=(const AudioEngineThreadPool&) = delete;

    void addTask(const Task& task);
    // Stops the workers and joins them; a task already running finishes first, one not yet
    // started is dropped.
    void destroy();
    int workerCount() const;

private:
    void threadFunc(size_t index);

    bool _running = true;
    std::vector<std::thread> _threads;
    std::vector<Task> _tasks;
    int _initialThreads;
    mutable std::mutex _queueMutex;
    std::condition_variable _taskCondition;
};

} // namespace experimental
} // namespace kite
