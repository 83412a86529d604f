/*
 * Keeps a stack of autorelease pools and releases a pool's objects when it is drained. A pool
 * pushes itself on construction and pops the top entry on destruction, so pools must end in the
 * reverse order of their making.
 */
#include "base/AutoreleasePool.h"

#include <algorithm>
#include <new>

#include "base/Ref.h"

namespace kite {

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name)
{
    _managedObjectArray.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object)
{
    _managedObjectArray.push_back(object);
}

void AutoreleasePool::clear()
{
    // Moved out first: objects autoreleased by destructors during this drain wait for the next one.
    std::vector<Ref*> releasings;
    releasings.swap(_managedObjectArray);
    for (Ref* object : releasings)
        object->release();
}

bool AutoreleasePool::contains(Ref* object) const
{
    return std::find(_managedObjectArray.begin(), _managedObjectArray.end(), object) != _managedObjectArray.end();
}

namespace {
PoolManager* s_poolManager = nullptr;
}

PoolManager* PoolManager::getInstance()
{
    if (!s_poolManager) {
        // The pointer is set before the first pool is made, because that pool's constructor calls
        // getInstance() to push itself and must find this manager. The stack then holds the pool,
        // and ~PoolManager() deletes it.
        s_poolManager = new (std::nothrow) PoolManager();
        if (s_poolManager)
            new AutoreleasePool("kite autorelease pool");
    }
    return s_poolManager;
}

void PoolManager::destroyInstance()
{
    delete s_poolManager;
    s_poolManager = nullptr;
}

PoolManager::PoolManager()
{
    _releasePoolStack.reserve(10);
}

PoolManager::~PoolManager()
{
    // Each delete shortens the stack through pop(), which ends the loop. Pools still here must
    // have come from new.
    while (!_releasePoolStack.empty())
        delete _releasePoolStack.back(); // the pool pops itself
}

AutoreleasePool* PoolManager::getCurrentPool() const
{
    // Needs a non-empty stack; the pool made in getInstance() provides that.
    return _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const
{
    for (const AutoreleasePool* pool : _releasePoolStack)
        if (pool->contains(object))
            return true;
    return false;
}

void PoolManager::push(AutoreleasePool* pool)
{
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop()
{
    if (!_releasePoolStack.empty())
        _releasePoolStack.pop_back();
}

} // namespace kite
