#pragma once

#include <string>

namespace Mvc::Interfaces {
class IMediator;
} // namespace Mvc::Interfaces

// The body of "change_scene": the scene mediator to replace and the classes of the next scene.
struct translateSceneParam
{
    // May be null: no scene yet.
    Mvc::Interfaces::IMediator* current = nullptr;
    // Handed to the new scene mediator; not owned.
    void* userData = nullptr;
    std::string mediatorClass;
    std::string sceneClass;
};
