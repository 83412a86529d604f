/*
 * Makes the shared object on the first call; its two allocations live until the object is
 * destroyed.
 */
#include "net/NetDataWrap.h"

#include <new>

NetDataWrap* NetDataWrap::sm_pNDWrap = nullptr;

NetDataWrap* NetDataWrap::getInstance()
{
    if (!sm_pNDWrap)
        sm_pNDWrap = new (std::nothrow) NetDataWrap();
    return sm_pNDWrap;
}

NetDataWrap::NetDataWrap() : _block(new unsigned char[kBlockSize]()), _count(new int32_t(0)) {}

NetDataWrap::~NetDataWrap()
{
    delete[] _block;
    delete _count;
}
