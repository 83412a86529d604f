#pragma once

#include <condition_variable>
#include <mutex>

namespace SocketBasic {

// A counting semaphore: Wait blocks until a Post is there to take.
class Semaphore
{
public:
    Semaphore() = default;
    ~Semaphore() = default;
    int Post();
    int Wait();

private:
    std::mutex _mutex;
    std::condition_variable _posted;
    unsigned int _count = 0;
};

} // namespace SocketBasic
