#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Ref.h"
#include "lua/core/LuaValue.h"

struct lua_State;

namespace kite {

class __Array;

// The one Lua virtual machine and the only way native code touches it. Callers push arguments,
// then call one execute operation naming how many they pushed; calls run protected with the
// script global __G__TRACKBACK__ as message handler, and the first result comes back as an int.
class LuaStack : public Ref
{
public:
    // Binding registrations that the other parts of the Lua layer supply, in the order init
    // runs them. A step without a registrar is skipped.
    enum class BindingStep
    {
        KiteModule,
        OpenGL,
        KiteManual,
        KiteModuleManual,
        KiteMathManual,
        Experimental,
        ExperimentalManual,
        GLNodeManual,
        PlatformBridge,
        Deprecated,
        ManualDeprecated,
        Count
    };
    using Registrar = int (*)(lua_State*);
    // Takes effect for stacks initialised afterwards.
    static void setBindingRegistrar(BindingStep step, Registrar registrar);

    static LuaStack* create();

    // The stack that owns the state, or null for a state no stack made.
    static LuaStack* fromState(lua_State* state);

    ~LuaStack() override;

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(int (*loader)(lua_State*));
    virtual int reload(const char* moduleName);
    virtual void removeScriptObjectByObject(Ref* object);
    virtual void removeScriptHandler(int handler);
    virtual int reallocateScriptHandler(int handler);
    virtual int executeString(const char* code);
    virtual int executeScriptFile(const char* filename);
    virtual int executeGlobalFunction(const char* name);
    virtual int executeGlobalFunction(const char* name, int numArgs);
    virtual void clean();
    virtual void pushInt(int value);
    virtual void pushFloat(float value);
    virtual void pushLong(long value);
    virtual void pushBoolean(bool value);
    virtual void pushString(const char* value);
    virtual void pushString(const char* value, int length);
    virtual void pushNil();
    virtual void pushObject(Ref* object, const char* typeName);
    virtual void pushLuaValue(const LuaValue& value);
    virtual void pushLuaValueDict(const LuaValueDict& dict);
    virtual void pushLuaValueArray(const LuaValueArray& array);
    virtual bool pushFunctionByHandler(int handler);
    virtual int executeFunction(int numArgs);
    virtual int executeFunctionByHandler(int handler, int numArgs);
    // Results that are neither booleans, numbers, texts nor engine objects add nothing.
    virtual int executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& results);
    virtual int executeFunction(int handler, int numArgs, int numResults,
                                const std::function<void(lua_State*, int)>& reader);
    // Inside a call into Lua raises a Lua error and does not return; outside one answers false.
    virtual bool handleAssert(const char* message);
    virtual void setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength);
    virtual void cleanupXXTEAKeyAndSign();

    bool init();
    lua_State* luaState() const { return _state; }

    // Compiles one script file's bytes (plain, signed and encrypted, or an "NSWF" container)
    // into a function on the top of the stack. Returns the Lua load status; on failure the
    // error message is on the top instead. Bytes that cannot be decrypted or unpacked are a
    // load error, never an empty chunk. Precompiled bytecode (after decryption and unpacking)
    // loads only when bytecodeAllowed is set; otherwise it is a load error.
    int luaLoadBuffer(lua_State* state, const char* chunk, int chunkSize, const char* chunkName,
                      bool bytecodeAllowed = false);

    // The VM reads precompiled bytecode without validating it, so bytecode is trusted like native
    // code: script files load it only from inside these folders (the shipped bundle, and patch
    // folders once the updater has verified them). Script files anywhere else, and strings, load
    // as source only. None by default. Folders and paths are compared after resolving links and
    // "..", so a path that leaves a trusted folder is not trusted.
    void addTrustedScriptFolder(const std::string& folder);
    bool isTrustedScriptPath(const std::string& path) const;

    bool isDecryptionEnabled() const { return _decryptionEnabled; }

    // Script errors so far: chunks that did not compile in executeString and executeScriptFile,
    // script files that exist but cannot be read, and calls that raised an error. The native side
    // stays silent about them; a host that must not carry on past one (a headless run, a test)
    // watches the count. The message is the compile error, or what the message handler returned
    // for a call.
    unsigned int getErrorCount() const { return _errorCount; }
    const std::string& getLastError() const { return _lastError; }

    // Told of every error as it is counted: its message and, for a call, the traceback of where
    // it was raised (empty otherwise), whatever message handler the scripts define.
    using ErrorReporter = std::function<void(const std::string& message, const std::string& traceback)>;
    void setErrorReporter(ErrorReporter reporter) { _errorReporter = std::move(reporter); }

    // Whether the last error was raised on purpose: a table with a string field "message" given to
    // error() (the game stopping with a sentence for the player, not a fault). Its message is that
    // field, and it comes with no traceback.
    bool isLastErrorRaisedOnPurpose() const { return _lastErrorOnPurpose; }

protected:
    LuaStack() = default;

    lua_State* _state = nullptr;
    int _callDepth = 0;
    bool _decryptionEnabled = false;
    char* _key = nullptr;
    int _keyLength = 0;
    char* _sign = nullptr;
    int _signLength = 0;
    unsigned int _errorCount = 0;
    std::string _lastError;
    // Written by the message handler of the call that failed last, read by noteError.
    std::string _pendingTraceback;
    // Set by the message handler for an error raised on purpose, with its message.
    bool _pendingOnPurpose = false;
    std::string _pendingOnPurposeMessage;
    bool _lastErrorOnPurpose = false;
    ErrorReporter _errorReporter;
    // Resolved, each ending in "/".
    std::vector<std::string> _trustedFolders;

private:
    // Counts an error whose value is at index.
    void noteError(int index);
    void noteError(const std::string& message);
    static int messageHandler(lua_State* state);
    // The engine's own registrar of a step (null for none), defined where every part of the Lua
    // layer is known (lua/LuaDefaultBindings.cpp): the stack itself names no binding.
    static Registrar defaultBindingRegistrar(BindingStep step);
};

} // namespace kite
