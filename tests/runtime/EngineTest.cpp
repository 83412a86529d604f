#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/TestScriptEngine.h"

using namespace kite;

namespace {

// The one teardown: the director goes first while the script engine is still there to forget the
// objects that die with it; then the engine goes; a second call finds nothing left and is harmless.
TEST(EngineTest, ShutdownEndsTheDirectorBeforeTheScriptEngineAndCanRunAgain)
{
    int engineDestroyed = 0;
    auto* engine = new test::RecordingScriptEngine(kScriptTypeLua, &engineDestroyed);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    scene->luaId = 7; // bound to a script, so its end is reported to the engine
    director->runWithScene(scene);
    director->setNextScene();
    Ref* orphan = Scene::create(); // in the pool only
    orphan->luaId = 8;

    bool directorGoneFirst = false;
    std::vector<Ref*> forgotten;
    shutdownEngine([&] {
        directorGoneFirst = Director::peekInstance() == nullptr && engineDestroyed == 0;
        forgotten = engine->removedObjects;
    });

    EXPECT_TRUE(directorGoneFirst);
    EXPECT_NE(std::find(forgotten.begin(), forgotten.end(), scene), forgotten.end());
    EXPECT_NE(std::find(forgotten.begin(), forgotten.end(), orphan), forgotten.end());
    EXPECT_EQ(engineDestroyed, 1);
    EXPECT_EQ(ScriptEngineManager::peekInstance(), nullptr);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->size(), 0u);

    int hookRuns = 0;
    shutdownEngine([&] { ++hookRuns; });
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

} // namespace
