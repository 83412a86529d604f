#pragma once

#include <string>

#include "game/BaseMediator.h"

namespace kite {
class Node;
} // namespace kite

class GameSceneView;

// The mediator of a scene: its view component is the scene (passed as a GameSceneView*, which a
// GameSceneBase is). Registering it makes it the current scene mediator of "AppMvc" and puts the
// scene on screen; removing (or deleting) it clears that again.
class BaseSceneMediator : public BaseMediator
{
public:
    static RuntimeMediator classBaseSceneMediator;
    static Mvc::Interfaces::IMediator* createMediator(const char* mediatorName, const void* viewComponent);

    explicit BaseSceneMediator(const std::string& mediatorName, const void* viewComponent = nullptr);
    ~BaseSceneMediator() override;

    // "show_waiting" and "hide_waiting".
    Mvc::Interfaces::IAggregate<std::string>* listNotificationInterests() const override;
    void handleNotification(const Mvc::Interfaces::INotification& notification) override;
    void onRegister() override;
    void onRemove() override;
    RuntimeMediator* getRuntimeMediator() const override;

    // The scene's UI, tip and guide layers; removal cleans the node up.
    virtual void addWidget(kite::Node* node);
    virtual void removeWidget(kite::Node* node);
    virtual void addTips(kite::Node* node);
    virtual void removeTips(kite::Node* node);
    virtual void addGuide(kite::Node* node);
    virtual void removeGuide(kite::Node* node);

    GameSceneView* getScene() const;
    void* getUserData() const { return _userData; }
    void setUserData(void* userData) { _userData = userData; }

protected:
    // Not owned.
    void* _userData = nullptr;
};
