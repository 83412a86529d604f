-- The demo's message box: the text goes to "message", the buttons answer (written by
-- tools/make_panel_fixtures.py).
local box

local function child(panel, name)
    return ktui.Helper:seekWidgetByName(tolua.cast(panel:getRootLayout(), "ktui.Widget"), name)
end

local function button(panel, name, answer)
    local widget = child(panel, name)
    if not widget then return end
    widget:addTouchEventListener(function(sender, event)
        if event == TOUCH_EVENT_ENDED then
            print("demo: message box " .. name)
            answer(tolua.cast(box, "Alert"))
        end
    end)
end

function message_box(panel)
    box = panel
    button(panel, "ok", function(alert) alert:onOk() end)
    button(panel, "cancel", function(alert) alert:onCancell() end)
end

function message_box_content(kind, text)
    local message = box and child(box, "message")
    if message then tolua.cast(message, "ktui.Text"):setString(text) end
    print("demo: message box shows " .. text)
end
