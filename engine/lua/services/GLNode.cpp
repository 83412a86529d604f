#include "lua/services/GLNode.h"

#include <new>

#include "lua.hpp"

#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "math/Mat4.h"
#include "renderer/Renderer.h"

namespace kite {

GLNode* GLNode::create()
{
    return ktCreate(new (std::nothrow) GLNode(), [](GLNode* node) { return node->init(); });
}

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _renderCmd.init(_globalZOrder);
    _renderCmd.func = [this, transform, flags]() { onDraw(transform, flags); };
    // The draw function may remove this node while its command runs: the frame's pool keeps it, and
    // the command inside it, alive until the renderer is done with the frame.
    retain();
    autorelease();
    renderer->addCommand(&_renderCmd);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags)
{
    const int handler =
        ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::GLNodeDraw);
    if (!handler)
        return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->luaState();
    lua_createtable(L, 16, 0);
    for (int k = 0; k < 16; ++k) {
        stack->pushFloat(transform.m[k]);
        lua_rawseti(L, -2, k + 1);
    }
    stack->pushInt(static_cast<int>(flags));
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();
}

} // namespace kite
