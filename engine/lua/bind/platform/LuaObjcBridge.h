#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace kite {

// Lets scripts call a class method of a registered native class by class and method name:
// LuaObjcBridge.callStaticMethod(class, method, args) -> (true, result) or (false, code).
// Native code registers its classes and methods; a method takes nothing or one dictionary.
// Main thread only.
class LuaObjcBridge
{
public:
    // A value crossing the bridge: nothing, a number (with its type code: 'B' boolean,
    // 'i' int, 'f' float, ...), a text, a dictionary in insertion order, or any other object,
    // which reaches Lua as its description.
    struct Value
    {
        enum class Kind
        {
            Nil,
            Number,
            Text,
            Dictionary,
            Other,
        };
        Kind kind = Kind::Nil;
        char numberType = 'f';
        double number = 0;
        std::string text; // the text, or another object's description
        std::vector<std::pair<std::string, Value>> entries;

        static Value boolean(bool value);
        static Value integer(int value);
        static Value floating(float value);
        static Value string(const std::string& value);
        static Value other(const std::string& description);
        const Value* find(const std::string& key) const;
    };

    // A class method: its name as called (one taking the dictionary ends with ":"), its return
    // type code ('\0' for none, '@' a Value, 'c' a boolean, 'i' an int, 'f' a float, any other
    // code is not readable by scripts) and the function. A thrown exception is the method's
    // failure.
    struct Method
    {
        char returnType = '\0';
        std::function<Value(const Value* argument)> function;
    };

    enum ResultCode
    {
        kInvalidArguments = -1,
        kClassNotFound = -2,
        kMethodNotFound = -3,
        kExceptionOccurred = -4,
        kMethodSignatureNotFound = -5,
    };

    static void registerMethod(const std::string& className, const std::string& methodName, const Method& method);
    static void unregisterClass(const std::string& className);

    // Sets the global LuaObjcBridge table on L; returns 1.
    static int luaopen_luaoc(lua_State* L);
    static void pushValue(lua_State* L, const Value& value);

private:
    static int callObjcStaticMethod(lua_State* L);
};

} // namespace kite
