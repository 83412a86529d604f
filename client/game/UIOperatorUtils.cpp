/*
 * Turns calls that carry only names into notifications for the panel and alert commands. Opening
 * runs through openByMediator(), which looks up the mediator class, creates the panel, wraps it in
 * a mediator and hands both to sendOpen(). Later operations find that mediator again by its name.
 * Layout and script names are written into the shared panel records, so they outlast the call that
 * gave them.
 */
#include "game/UIOperatorUtils.h"

#include <map>
#include <string>
#include <utility>

#include "base/Refusal.h"
#include "game/AlertMediator.h"
#include "game/AppFacade.h"
#include "game/BasePanel.h"
#include "game/CAppConsts.h"
#include "game/RuntimeMediator.h"
#include "game/RuntimePanel.h"
#include "mvc/interfaces/IMediator.h"

namespace {

bool isEmpty(const char* text)
{
    return !text || !*text;
}

AppFacade* appFacade()
{
    return AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
}

// The copies of the layout and script names given to panel records, which hold only pointers.
std::map<const RuntimePanel*, std::pair<std::string, std::string>>& recordNames()
{
    // Entries are never erased and map nodes do not move, so a pointer into a stored name holds
    // until that name is next assigned.
    static std::map<const RuntimePanel*, std::pair<std::string, std::string>> names;
    return names;
}

// Registers mediator, opening panel on layer, unless a part is missing: then nothing is sent and
// the mediator, never registered, is deleted. Null when the open is refused (base/Refusal.h): the
// command has deleted the mediator.
BasePanel* sendOpen(BasePanel* panel, Mvc::Interfaces::IMediator* mediator, eUIType layer)
{
    // Either pointer may be null here; deleting a null mediator does nothing.
    if (!panel || !mediator) {
        delete mediator;
        return nullptr;
    }
    uiOperatorParam param;
    param.op = UIOP_OPEN;
    param.mediator = mediator;
    param.layer = layer;
    // Must exist before the notification is sent, so that it covers a refusal raised while the
    // command runs.
    kite::RefusalWatch watch;
    appFacade()->sendNotification(CAppConsts::UI_OPERATOR, &param, "");
    return watch.refused() ? nullptr : panel;
}

BasePanel* openByMediator(const std::string& mediatorName, const char* mediatorClass, const char* panelClass,
                          const char* jsonFile, const char* scriptName, eUIType layer)
{
    // The name and the mediator class are checked before the panel is made, because creating the
    // panel can already change the record's layout and script names.
    if (appFacade()->hasMediator(mediatorName))
        return nullptr;
    RuntimeMediator* record = RuntimeMediator::load(mediatorClass);
    if (!record || !record->createMediator)
        return nullptr;
    BasePanel* panel = UIOperatorUtils::createPanelByClassName(panelClass, jsonFile, scriptName);
    if (!panel)
        return nullptr;
    // The panel travels as an untyped pointer and is cast straight back to BasePanel later, so
    // exactly a BasePanel pointer must go in.
    return sendOpen(panel, record->createMediator(mediatorName.c_str(), static_cast<const void*>(panel)), layer);
}

} // namespace

BasePanel* UIOperatorUtils::createPanelByClassName(const char* className, const char* jsonFile, const char* scriptName)
{
    RuntimePanel* record = RuntimePanel::load(className);
    if (!record)
        return nullptr;
    if (!isEmpty(jsonFile) || !isEmpty(scriptName)) {
        auto& names = recordNames()[record];
        // Copied before storing: a name may be the record's own current one.
        if (!isEmpty(jsonFile))
            names.first = std::string(jsonFile);
        if (!isEmpty(scriptName))
            names.second = std::string(scriptName);
        // Assigning a name can move its characters, so the record's pointer is set again each
        // time. An empty argument keeps what the record had: "a.json" with an empty script name
        // changes the layout only.
        if (!isEmpty(jsonFile))
            record->m_jsonFileName = names.first.c_str();
        if (!isEmpty(scriptName))
            record->m_scriptFileName = names.second.c_str();
    }
    return record->createObject();
}

BasePanel* UIOperatorUtils::getPanelByMediator(const char* mediatorName)
{
    if (!mediatorName || !appFacade()->hasMediator(mediatorName))
        return nullptr;
    return static_cast<BasePanel*>(const_cast<void*>(appFacade()->retrieveMediator(mediatorName).getViewComponent()));
}

BasePanel* UIOperatorUtils::openPanelByMediator(const char* panelClass, const char* mediatorClass, eUIType layer,
                                                const char* mediatorName)
{
    // With panel class "ShopPanel" and an empty mediator name, the mediator is called "ShopPanel",
    // so a second such open is turned away while the first is registered.
    const char* name = !isEmpty(mediatorName) ? mediatorName : panelClass;
    if (!name)
        return nullptr;
    // Empty layout and script names leave the record as it is, including names set by an earlier
    // creation.
    return openByMediator(name, mediatorClass, panelClass, "", "", layer);
}

BasePanel* UIOperatorUtils::openScriptPanelByMediator(const char* mediatorName, const char* mediatorClass,
                                                      const char* jsonFile, const char* scriptName, eUIType layer)
{
    // A std::string must not be built from a null pointer, so null becomes the empty name.
    return openByMediator(mediatorName ? mediatorName : "", mediatorClass, "BasePanel", jsonFile, scriptName, layer);
}

void UIOperatorUtils::doPanelOpCmdByMediator(UIOperator op, const char* mediatorName)
{
    // Relies on the operations from UIOP_CLOSE (2) to UIOP_DISENABLE (6) being contiguous.
    // UIOP_OPEN (1) is left out, as opening goes through openByMediator().
    if (!mediatorName || op < UIOP_CLOSE || op > UIOP_DISENABLE)
        return;
    AppFacade* facade = appFacade();
    if (!facade->hasMediator(mediatorName))
        return;
    uiOperatorParam param;
    param.op = op;
    param.mediator = &facade->retrieveMediator(mediatorName);
    // The command reads the layer only when opening, so this value has no effect here.
    param.layer = EUI_GUI;
    facade->sendNotification(CAppConsts::UI_OPERATOR, &param, "");
}

void UIOperatorUtils::showScriptAlert(const char* text, EALERTTYPE type, const char* okScript, const char* cancelScript)
{
    AppFacade* facade = appFacade();
    if (!facade->hasMediator(AlertMediator::ALERT_MEDIATOR))
        return;
    showAlertParam param;
    // Only the script names are filled in; both callbacks stay empty.
    param.type = type;
    param.okScript = okScript ? okScript : "";
    param.cancelScript = cancelScript ? cancelScript : "";
    param.text = text ? text : "";
    facade->sendNotification(CAppConsts::SHOW_ALERT, &param, "");
}
