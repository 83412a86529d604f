#pragma once

#include "mvc/patterns/SimpleCommand.h"

// Runs on "change_scene". The scene change is not built yet: the command is registered and does nothing.
class TranslateSceneCommand : public Mvc::Patterns::SimpleCommand
{
public:
    TranslateSceneCommand() = default;
};
