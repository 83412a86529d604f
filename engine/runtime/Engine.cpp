/*
 * Starts the engine by giving the director its view, and takes it down again in a fixed order.
 */
#include "runtime/Engine.h"

#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "platform/linux/DirectorCaller.h"
#include "renderer/GLStateCache.h"
#include "runtime/Director.h"

namespace kite {

Director* startEngine(GLView* view)
{
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    return director;
}

void shutdownEngine(const std::function<void()>& beforeScriptEngineGoes)
{
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Peeking keeps a shutdown without a director from creating one.
    if (Director* director = Director::peekInstance()) {
        // end() only sets a flag; the loop call after it does the purge.
        director->end();
        director->mainLoop();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    DirectorCaller::destroy();
    if (beforeScriptEngineGoes)
        beforeScriptEngineGoes();
    ScriptEngineManager::destroyInstance();
    GL::invalidateStateCache();
}

} // namespace kite
