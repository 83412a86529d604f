#pragma once

#include <string>

#include "scenes/GameSceneBase.h"

namespace kite {
class LayerColor;
} // namespace kite

namespace studio {
class Armature;
} // namespace studio

// The loading screen between two scenes: black, with the "loading" armature playing, and three
// seconds after it enters the stage it asks for the scene that waits behind it ("change_scene"
// from the current scene mediator). Leaving the stage earlier cancels the change.
class TranslateScene : public GameSceneBase
{
public:
    static constexpr const char* LOADING_ARMATURE_FILE = "effects/loading/loading.ExportJson";
    static constexpr const char* LOADING_ARMATURE = "loading";
    static constexpr float CHANGE_DELAY = 3.0f;
    static RuntimeScene classTranslateScene;

    // Autoreleased; null when the scene base cannot be made.
    static TranslateScene* createScene();

    TranslateScene() = default;
    ~TranslateScene() override;

    // A missing armature file, or one without a "loading" armature, leaves the screen black;
    // the change still comes.
    bool init() override;
    void onExit() override;
    RuntimeScene* getRuntimeScene() const override;

    // The scene that follows; the texts are copied, the data is only handed on.
    void setTranslateToScene(const std::string& mediatorClass, const std::string& sceneClass, void* userData);
    const std::string& getMediatorClass() const { return _mediatorClass; }
    const std::string& getSceneClass() const { return _sceneClass; }
    void* getTargetUserData() const { return _userData; }
    kite::LayerColor* getBackgroundLayer() const { return _backgroundLayer; }
    // Null when the loading armature could not be made.
    studio::Armature* getLoadingArmature() const { return _loading; }

private:
    void onChangeTime(float dt);

    std::string _mediatorClass;
    std::string _sceneClass;
    void* _userData = nullptr;
    kite::LayerColor* _backgroundLayer = nullptr;
    studio::Armature* _loading = nullptr;
};
