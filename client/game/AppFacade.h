#pragma once

#include <string>

#include "mvc/patterns/Facade.h"

namespace kite {
class Application;
} // namespace kite

class BaseSceneMediator;
class GameSceneView;

// The client's facade, "AppMvc". It makes and registers the application's two proxies, eight
// commands and two mediators, owns them and deletes those still registered when it is destroyed;
// mediators registered later belong to whoever registered them. It also remembers the scene
// mediator of the scene on screen.
class AppFacade : public Mvc::Patterns::Facade
{
public:
    static constexpr const char* APP_FACADE_KEY = "AppMvc";
    static constexpr const char* LOADING_MEDIATOR_CLASS = "TranslateSceneMediator";
    static constexpr const char* LOADING_SCENE_CLASS = "TranslateScene";

    // The key's facade, made when the key has none; throws std::bad_cast when the key holds a
    // facade of another class.
    static AppFacade* getInstance(const std::string& key);

    explicit AppFacade(const std::string& key);
    ~AppFacade() override;

    // Sends "start_up" (the body is this facade), then removes and deletes its command, so
    // start-up runs once.
    bool startUp(kite::Application* application);
    // Sends "change_scene" from the current scene mediator to the named classes.
    void translateSceneByMediator(const std::string& mediatorClass, const std::string& sceneClass,
                                  void* userData = nullptr);
    // Goes to the named classes through the loading screen: "change_scene" to
    // "TranslateSceneMediator"/"TranslateScene", whose mediator owns a new translateSceneParam
    // naming the classes (no user data). The record is deleted here when no loading-screen
    // mediator took it (the change failed).
    void translateSceneThroughLoading(const std::string& mediatorClass, const std::string& sceneClass);

    BaseSceneMediator* getCurrentSceneMediator() const { return _currentSceneMediator; }
    // The current scene mediator's scene, or null.
    GameSceneView* getCurrentGameScene() const;
    // Kept up to date by the scene mediators as they register and go.
    void setCurrentSceneMediator(BaseSceneMediator* mediator) { _currentSceneMediator = mediator; }

    // Why start-up could not prepare what the client needs (empty when it could); set by the
    // "start_up" command.
    const std::string& getStartUpError() const { return _startUpError; }
    void setStartUpError(const std::string& error) { _startUpError = error; }

    void initializeController() override;
    void initializeModel() override;
    void initializeView() override;

private:
    BaseSceneMediator* _currentSceneMediator = nullptr;
    std::string _startUpError;
};
