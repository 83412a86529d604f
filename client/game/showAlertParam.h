#pragma once

#include <functional>
#include <string>

// The kind of message box.
enum EALERTTYPE : int
{
    EMSG_TIP = 1,
    EMSG_ALERT = 2
};

// The body of "show_alert".
struct showAlertParam
{
    EALERTTYPE type = EMSG_TIP;
    std::function<void()> okCallback;
    std::function<void()> cancelCallback;
    std::string okScript;
    std::string cancelScript;
    std::string text;
};
