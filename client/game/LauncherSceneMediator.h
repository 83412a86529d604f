/*
 * Declares a BaseSceneMediator subclass that can be created by class name: the static record
 * carries createMediator, and getRuntimeMediator leads from an instance back to that record.
 */
#pragma once

#include <string>

#include "game/BaseSceneMediator.h"

// The scene mediator of the launcher, "launcher_scene_mediator".
class LauncherSceneMediator : public BaseSceneMediator
{
public:
    static RuntimeMediator classLauncherSceneMediator;
    static Mvc::Interfaces::IMediator* createMediator(const char* mediatorName, const void* viewComponent);

    explicit LauncherSceneMediator(const std::string& mediatorName, const void* viewComponent = nullptr);

    RuntimeMediator* getRuntimeMediator() const override;
};
