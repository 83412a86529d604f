/*
 * A listener for focus changes whose callback is a public field, assigned after create; while it
 * is empty, checkAvailable returns false.
 */
#pragma once

#include "base/EventListener.h"

namespace kite {

namespace ui {
class Widget;
}

class EventListenerFocus : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();

    bool checkAvailable() override { return onFocusChanged != nullptr; }
    EventListenerFocus* clone() override;

    std::function<void(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)> onFocusChanged;

protected:
    EventListenerFocus() = default;
    bool init();
};

} // namespace kite
