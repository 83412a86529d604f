#pragma once

#include "2d/Layer.h"

namespace kite {
class LayerColor;
class Ref;
class Scene;
class Sprite;
} // namespace kite

// A scene as the game's commands and mediators use it: the stage to show, the layers that take
// panels and widgets, the script events, and what "net_recv" routes to the scene on screen. The
// scenes are defined above this folder (GameSceneBase and its kinds); the scene registry, the
// scene mediators and the facade carry them as this type.
class GameSceneView : public kite::Layer
{
public:
    ~GameSceneView() override = default;

    virtual kite::Scene* getStage() const = 0;
    virtual kite::Sprite* getBackground() const = 0;
    virtual kite::LayerColor* getUILayer() const = 0;
    virtual kite::LayerColor* getTipLayer() const = 0;
    virtual kite::LayerColor* getGuidLayer() const = 0;

    virtual void showWaiting(bool show) = 0;
    virtual void sendScriptEvent(const char* name, kite::Ref* object) = 0;

    virtual void onNetBroadCast(const char* tag, const char* data, unsigned int length, unsigned char code) = 0;
    virtual void onNetError(const char* tag, const char* data, unsigned int length, unsigned char code) = 0;
    virtual void onNetEvent(const char* tag, const char* data, unsigned int length, unsigned char code) = 0;
};
