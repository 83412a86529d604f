#pragma once

#include "base/Ref.h"

namespace kite {

// A script function id kept by native code; gives the id back to the engine when it dies.
class ScriptHandlerEntry : public Ref
{
public:
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

} // namespace kite
