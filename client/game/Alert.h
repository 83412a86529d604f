#pragma once

#include <functional>
#include <string>

#include "game/BasePanel.h"
#include "game/showAlertParam.h"

// The message box panel ("ui/messagebox.json", script "message_box"). Only what the alert
// mediator needs of it: it takes a message and hands it to its script.
class Alert : public BasePanel
{
public:
    static RuntimePanel classAlert;
    static BasePanel* create(const std::string& jsonFile, const std::string& scriptName);

    // Calls the script's "message_box_content" with the kind and the text, and keeps the callbacks
    // that are set and the two script function names for its buttons.
    void catchAlert(EALERTTYPE type, const std::string& text, const std::function<void()>& okCallback,
                    const std::function<void()>& cancelCallback, const std::string& okScript,
                    const std::string& cancelScript);

    EALERTTYPE getType() const { return _type; }
    const std::string& getText() const { return _text; }
    const std::string& getOkScript() const { return _okScript; }
    const std::string& getCancelScript() const { return _cancelScript; }
    RuntimePanel* getRuntimePanel() const override;

private:
    Alert() = default;

    EALERTTYPE _type = EMSG_TIP;
    std::string _text;
    std::function<void()> _okCallback;
    std::function<void()> _cancelCallback;
    std::string _okScript;
    std::string _cancelScript;
};
