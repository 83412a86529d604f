/*
 * Fills in a command whose drawing is a callback: init places it in the order, and execute runs
 * func or, when that is empty, draws nothing.
 */
#include "renderer/CustomCommand.h"

namespace kite {

CustomCommand::CustomCommand()
{
    _type = Type::CUSTOM_COMMAND;
}

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
}

void CustomCommand::init(float globalZOrder)
{
    _globalOrder = globalZOrder;
}

void CustomCommand::execute()
{
    if (func)
        func();
}

} // namespace kite
