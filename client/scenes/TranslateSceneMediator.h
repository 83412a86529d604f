#pragma once

#include <string>

#include "game/BaseSceneMediator.h"

// The scene mediator of the loading screen, "transelate_scene_mediator". Its user data is a
// translateSceneParam made with new that names the scene after the loading screen; the mediator
// owns it and deletes it when it is removed or deleted.
class TranslateSceneMediator : public BaseSceneMediator
{
public:
    static RuntimeMediator classTranslateSceneMediator;
    static Mvc::Interfaces::IMediator* createMediator(const char* mediatorName, const void* viewComponent);

    explicit TranslateSceneMediator(const std::string& mediatorName, const void* viewComponent = nullptr);
    ~TranslateSceneMediator() override;

    // Hands the loading screen the scene that follows, then puts it on screen.
    void onRegister() override;
    void onRemove() override;
    RuntimeMediator* getRuntimeMediator() const override;

private:
    void deleteTarget();
};
