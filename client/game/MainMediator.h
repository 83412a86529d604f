/*
 * Declares the mediator class with the static record used to create it by name; the constructor
 * has no default name, so a direct caller must supply one.
 */
#pragma once

#include <string>

#include "game/BaseSceneMediator.h"

// The scene mediator of the game scene, "main_mediator".
class MainMediator : public BaseSceneMediator
{
public:
    static RuntimeMediator classMainMediator;
    static Mvc::Interfaces::IMediator* createMediator(const char* mediatorName, const void* viewComponent);

    explicit MainMediator(const std::string& mediatorName, const void* viewComponent = nullptr);

    RuntimeMediator* getRuntimeMediator() const override;
};
