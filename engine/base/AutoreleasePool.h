/*
 * Declares autorelease pools and the manager that stacks them; a pool joins and leaves the stack
 * through its own constructor and destructor.
 */
#pragma once

#include <string>
#include <vector>

namespace kite {

class Ref;

// Releases what it holds once per autorelease when drained. Main thread only.
class AutoreleasePool
{
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    void clear();

    bool contains(Ref* object) const;
    const std::string& getName() const { return _name; }
    size_t size() const { return _managedObjectArray.size(); }

private:
    // One slot per addObject(): an object added twice is released twice.
    std::vector<Ref*> _managedObjectArray;
    std::string _name;
};

class PoolManager
{
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(Ref* object) const;

private:
    // Pools alone use push() and pop(), which ties the stack to their lifetimes.
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();

    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace kite
