/*
 * Maps class names to creator functions. Constructing a TInfo from a name and a function stores a
 * copy of it in the shared factory, which is made on first use; createObject() later looks the
 * name up and calls the creator.
 */
#include "base/ObjectFactory.h"

#include <new>

namespace kite {

// A constant initializer, so the pointer is already null before a static TInfo's constructor can
// reach getInstance().
ObjectFactory* ObjectFactory::_sharedFactory = nullptr;

ObjectFactory::TInfo::TInfo() : _creator(nullptr) {}

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _className(type), _creator(ins)
{
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& t)
    : _className(t._className), _creator(t._creator), _creatorFunction(t._creatorFunction)
{
}

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& t)
{
    _className = t._className;
    _creator = t._creator;
    _creatorFunction = t._creatorFunction;
    return *this;
}

ObjectFactory::TInfo::~TInfo()
{
    _className.clear();
    _creator = nullptr;
    _creatorFunction = nullptr;
}

ObjectFactory* ObjectFactory::getInstance()
{
    if (!_sharedFactory)
        _sharedFactory = new (std::nothrow) ObjectFactory();
    return _sharedFactory;
}

ObjectFactory::~ObjectFactory()
{
    _typeMap.clear();
}

void ObjectFactory::registerType(const TInfo& t)
{
    _typeMap.emplace(t._className, t);
}

Ref* ObjectFactory::createObject(const std::string& name)
{
    auto it = _typeMap.find(name);
    if (it == _typeMap.end())
        return nullptr;
    TInfo record = it->second;
    if (record._creator)
        return record._creator();
    // Reached only without a plain function pointer, which wins when a record has both.
    if (record._creatorFunction)
        return record._creatorFunction();
    return nullptr;
}

} // namespace kite
