#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "change_scene" (a translateSceneParam): removes and deletes the current scene mediator,
// makes the next scene and its mediator by class name and registers the mediator, which puts the
// scene on screen. Stops where a class cannot be made; the old mediator is gone all the same.
class TranslateSceneCommand : public Mvc::Patterns::SimpleCommand
{
public:
    TranslateSceneCommand() = default;

    void execute(const Mvc::Interfaces::INotification& notification) override;
};
