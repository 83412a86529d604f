#pragma once

namespace Mvc::Interfaces {
class IMediator;
} // namespace Mvc::Interfaces

// Panel operations, with the values scripts use.
enum UIOperator : int
{
    UIOP_UNKNOW = 0,
    UIOP_OPEN = 1,
    UIOP_CLOSE = 2,
    UIOP_HIDE = 3,
    UIOP_SHOW = 4,
    UIOP_ENABLE = 5,
    UIOP_DISENABLE = 6
};

// The layer of the current scene a panel opens on; scripts may pass other values (the UI layer
// then), so the type holds any int.
enum eUIType : int
{
    EUI_BKG = 0,
    EUI_GUI = 1,
    EUI_TIP = 2,
    EUI_GUID = 3
};

// The body of "ui_operator": an operation on the panel that a mediator holds as its view
// component.
struct uiOperatorParam
{
    UIOperator op = UIOP_UNKNOW;
    Mvc::Interfaces::IMediator* mediator = nullptr;
    eUIType layer = EUI_GUI;
};
