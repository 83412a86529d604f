/*
 * Forwards locking to a pthread mutex with default attributes, so one thread must not lock it
 * twice.
 */
#include "net/Mutex.h"

namespace SocketBasic {

Mutex::Mutex()
{
    pthread_mutex_init(&_mutex, nullptr);
}
Mutex::~Mutex()
{
    pthread_mutex_destroy(&_mutex);
}
void Mutex::Lock() const
{
    pthread_mutex_lock(&_mutex);
}
void Mutex::Unlock() const
{
    pthread_mutex_unlock(&_mutex);
}

} // namespace SocketBasic
