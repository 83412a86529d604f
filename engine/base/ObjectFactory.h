#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace kite {

class Ref;

// Creates registered engine classes from their names (editor files store class names).
class ObjectFactory
{
public:
    typedef Ref* (*Instance)();
    typedef std::function<Ref*()> InstanceFunc;

    struct TInfo
    {
        TInfo();
        // Registers the record with the factory at once.
        TInfo(const std::string& type, Instance ins);
        TInfo(const TInfo& t);
        TInfo& operator=(const TInfo& t);
        ~TInfo();

        std::string _className;
        Instance _creator;
        InstanceFunc _creatorFunction;
    };

    static ObjectFactory* getInstance();

    // The first registration of a name stays.
    void registerType(const TInfo& t);
    // Null for an unknown name or a record without creators.
    Ref* createObject(const std::string& name);

    virtual ~ObjectFactory();

private:
    ObjectFactory() = default;

    static ObjectFactory* _sharedFactory;
    std::unordered_map<std::string, TInfo> _typeMap;
};

} // namespace kite
