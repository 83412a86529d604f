#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Ref.h"

// A zero-filled block kept for the HTTP manager, which only needs it to exist.
class NetDataWrap : public kite::Ref
{
public:
    static NetDataWrap* getInstance();

    static constexpr size_t kBlockSize = 131072;

    static NetDataWrap* sm_pNDWrap;

    ~NetDataWrap() override;

private:
    NetDataWrap();

    unsigned char* _block = nullptr;
    int32_t* _count = nullptr;
};
