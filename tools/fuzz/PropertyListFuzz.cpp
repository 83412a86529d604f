// XML and binary property lists (two targets with their own corpora): the reader, then the XML
// writer on whatever dictionary came out.
#include <cstddef>
#include <cstdint>

#include "base/Value.h"
#include "platform/linux/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::Value root;
    if (kite::PropertyList::parse(reinterpret_cast<const char*>(data), size, root) &&
        root.getType() == kite::Value::Type::MAP)
        (void)kite::PropertyList::toXML(root.asValueMap());
    return 0;
}
