#pragma once

#include "game/showAlertParam.h"
#include "game/uiOperatorParam.h"

class BasePanel;

// What scripts use to open panels by class name and operate them by their mediators' names,
// through the facade "AppMvc" and its "ui_operator" and "show_alert" commands. Names may be null.
class UIOperatorUtils
{
public:
    // A new panel of the registered class; a non-empty layout or script name first becomes the
    // record's own for this and later creations. Null for an unknown class or a failed creation.
    static BasePanel* createPanelByClassName(const char* className, const char* jsonFile, const char* scriptName);
    // The view component of the named mediator, or null when there is none of that name.
    static BasePanel* getPanelByMediator(const char* mediatorName);
    // Makes the panel and its mediator (named mediatorName, else the panel class name) and opens
    // it on layer. Null, with nothing sent, when the name is taken, the mediator class is unknown
    // or cannot be created, or no panel is made.
    static BasePanel* openPanelByMediator(const char* panelClass, const char* mediatorClass, eUIType layer,
                                          const char* mediatorName);
    // The same for a "BasePanel" made from the layout and script given; the mediator name is used
    // as given, also when empty.
    static BasePanel* openScriptPanelByMediator(const char* mediatorName, const char* mediatorClass,
                                                const char* jsonFile, const char* scriptName, eUIType layer);
    // Closes, hides, shows, enables or disables the named mediator's panel; other operations and
    // unknown names do nothing.
    static void doPanelOpCmdByMediator(UIOperator op, const char* mediatorName);
    // A message box whose answers call the named Lua globals; nothing without "alert_mediator".
    static void showScriptAlert(const char* text, EALERTTYPE type, const char* okScript, const char* cancelScript);
};
