#pragma once

#include <rapidjson/document.h>

#include "base/Ref.h"

namespace studio {

class BinaryLoader;
struct stExpBinNode;

// A trigger's action, made by class name through the class factory. None is registered by the
// engine; a game that adds one registers it under the name its scene files use.
class BaseTriggerAction : public kite::Ref
{
public:
    ~BaseTriggerAction() override = default;

    virtual bool init() { return true; }
    virtual void done() {}
    virtual void serialize(const rapidjson::Value& value) { (void)value; }
    virtual void serialize(BinaryLoader* loader, stExpBinNode* node)
    {
        (void)loader;
        (void)node;
    }
    // Undoes whatever init registered.
    virtual void removeAll() {}

protected:
    BaseTriggerAction() = default;
};

} // namespace studio
