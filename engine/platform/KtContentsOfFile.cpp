// The old collections' loaders read through the file utilities' search paths, so they live with
// them rather than in the collections' own layer.
#include <new>

#include "base/KtArrayObject.h"
#include "base/KtString.h"
#include "platform/FileUtils.h"

namespace kite {

__String* __String::createWithContentsOfFile(const std::string& fileName)
{
    return create(FileUtils::getInstance()->getStringFromFile(fileName));
}

__Array* __Array::createWithContentsOfFileThreadSafe(const std::string& fileName)
{
    ValueVector values = FileUtils::getInstance()->getValueVectorFromFile(fileName);
    auto* array = new (std::nothrow) __Array();
    if (!array || !array->initWithCapacity(static_cast<ssize_t>(values.size()))) {
        delete array;
        return nullptr;
    }
    for (const Value& value : values)
        array->addObject(__String::create(value.asString()));
    return array;
}

__Array* __Array::createWithContentsOfFile(const std::string& fileName)
{
    return ktCreate(createWithContentsOfFileThreadSafe(fileName));
}

} // namespace kite
