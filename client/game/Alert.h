#pragma once

#include <functional>
#include <string>

#include "game/BasePanel.h"
#include "game/showAlertParam.h"

// The message box ("ui/messagebox.json", script "message_box"): its script fills the text in
// "message_box_content" and answers through onOk, onCancell or onClose, which run the stored
// native callback and the named Lua global, then close the box.
class Alert : public BasePanel
{
public:
    static RuntimePanel classAlert;
    // Autoreleased; null for an empty layout name or when the layout cannot be read.
    static BasePanel* create(const std::string& jsonFile, const std::string& scriptName);

    ~Alert() override;

    // Calls "message_box_content" with the type and the text first, then stores the answers'
    // actions in place of the previous alert's (an empty callback clears; a null name is empty).
    void catchAlert(EALERTTYPE type, std::string text, std::function<void()> okCallback,
                    std::function<void()> cancelCallback, const char* okScript, const char* cancelScript);
    // The OK callback, then the OK script function, then doClose.
    void onOk();
    // The cancel callback, then the cancel script function, then doClose.
    void onClose();
    void onCancell();
    // Hides the panel layer and, when the facade has the mediator "Alert", has it disabled
    // through "ui_operator".
    void doClose();

    const std::string& getOkScript() const { return _okScript; }
    const std::string& getCancelScript() const { return _cancelScript; }
    RuntimePanel* getRuntimePanel() const override;

private:
    Alert() = default;

    void answer(std::function<void()> callback, std::string script);

    std::function<void()> _okCallback;
    std::function<void()> _cancelCallback;
    std::string _okScript;
    std::string _cancelScript;
};
