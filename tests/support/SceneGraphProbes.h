#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Action.h"
#include "2d/Camera.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "base/Scheduler.h"
#include "base/ScriptEngineManager.h"
#include "runtime/Engine.h"

namespace kite::test {

// A node that records what happens to it: draws (with the transform and the camera), updates,
// and its name in a shared log on every draw.
class ProbeNode : public Node
{
public:
    static ProbeNode* create(const std::string& name = std::string(), std::vector<std::string>* log = nullptr)
    {
        auto* node = new ProbeNode();
        node->label = name;
        node->log = log;
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override
    {
        ++draws;
        lastTransform = transform;
        lastFlags = flags;
        lastCamera = Camera::getVisitingCamera();
        if (log)
            log->push_back(label);
    }
    void update(float delta) override
    {
        Node::update(delta);
        updated += delta;
    }
    // The draw transform's translation.
    Vec2 drawnAt() const { return Vec2(lastTransform.m[12], lastTransform.m[13]); }

    std::string label;
    std::vector<std::string>* log = nullptr;
    int draws = 0;
    Mat4 lastTransform;
    uint32_t lastFlags = 0;
    const Camera* lastCamera = nullptr;
    float updated = 0.f;
};

// A node that tells when it is freed: *gone turns true in its destructor.
class Witness : public Node
{
public:
    static Witness* create(bool* gone)
    {
        auto* node = new Witness(gone);
        node->init();
        node->autorelease();
        return node;
    }
    ~Witness() override { *_gone = true; }

private:
    explicit Witness(bool* gone) : _gone(gone) { *gone = false; }
    bool* _gone;
};

// An action that keeps the last progress it was given.
class ProgressAction : public ActionInterval
{
public:
    static ProgressAction* create(float duration)
    {
        auto* action = new ProgressAction();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    void update(float time) override { progress = time; }
    float progress = -1.f;
};

// Base of scene-graph suites without GL: shuts the engine down after each test, so every test
// starts from a fresh director.
class SceneGraphTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Camera::_visitingCamera = nullptr;
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Before the director's last loop: the recording engines' callbacks capture the tests' locals.
        ScriptEngineManager::destroyInstance();
        shutdownEngine();
    }

    // Advances the director's scheduler (and with it the action manager) by dt.
    static void step(float dt) { Director::getInstance()->getScheduler()->update(dt); }
};

} // namespace kite::test
