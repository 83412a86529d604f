#pragma once

#include "game/GameSceneView.h"
#include "game/RuntimeScene.h"
#include "math/Vec2.h"

namespace kite {
class EventCustom;
class Ref;
class LayerColor;
class Scene;
class Sprite;
} // namespace kite

// The base of the game's scenes: a layer inside a scene of its own (the stage, which the scene
// mediator hands to the director), with a background sprite and the UI, tip and guide layers
// above it. Entering and leaving raise the application events "<ClassName>OnEnter" and
// "<ClassName>OnExit", named by the class's runtime record.
class GameSceneBase : public GameSceneView
{
public:
    static constexpr const char* MEMORY_WARNING_EVENT = "_memory_warning_event_";
    static RuntimeScene classGameSceneBase;

    GameSceneBase() = default;
    // A scene mediator still holding it forgets it.
    ~GameSceneBase() override;

    bool init() override;
    void onEnter() override;
    // Also closes the broadcast bar and an open alert, and drops textures nothing holds.
    void onExit() override;

    // The record of the object's class; each derived scene returns its own.
    virtual RuntimeScene* getRuntimeScene() const;
    // Queues a server broadcast ("catch_broadcast"); the data is not copied.
    void onNetBroadCast(const char* tag, const char* data, unsigned int length, unsigned char code) override;
    // An HTTP failure ("NET_ERROR"); nothing in the base.
    void onNetError(const char* tag, const char* data, unsigned int length, unsigned char code) override;
    // A connection event (tag "net_event") goes to the script as "NET_EVENT" with the bytes as a
    // TransMsg; other tags are ignored.
    void onNetEvent(const char* tag, const char* data, unsigned int length, unsigned char code) override;
    // Called with "_memory_warning_event_" while the scene is on stage; nothing in the base.
    virtual void onMemoryWarning(kite::EventCustom* event);

    // Shows nothing in this client.
    void showWaiting(bool show) override { (void)show; }

    // The Lua handler that receives the scene's script events; a later one replaces it (the old id
    // is released first). 0: none.
    void registeScriptFunctionHandler(int handler);
    int getScriptHandler() const { return _scriptHandler; }
    // Calls the handler with the event name and the object as a "TransMsg"; nothing without a
    // name or a handler. The object need only live for the call.
    void sendScriptEvent(const char* name, kite::Ref* object) override;

    // Not retained by the layer: whoever runs the stage keeps it alive.
    kite::Scene* getStage() const override { return _stage; }
    kite::Sprite* getBackground() const override { return _background; }
    kite::LayerColor* getUILayer() const override { return _uiLayer; }
    kite::LayerColor* getTipLayer() const override { return _tipLayer; }
    kite::LayerColor* getGuidLayer() const override { return _guideLayer; }

protected:
    int _scriptHandler = 0;
    kite::Scene* _stage = nullptr;
    kite::Sprite* _background = nullptr;
    kite::LayerColor* _uiLayer = nullptr;
    kite::LayerColor* _tipLayer = nullptr;
    kite::LayerColor* _guideLayer = nullptr;
    kite::Vec2 _centre;
};
