-- The demo's message box: the text goes to "message", the two buttons answer (written by
-- tools/make_panel_fixtures.py). An answer only hides the panel's own layer and disables the
-- layout, which stands beside it: the script hides the layout and shows it again with the next
-- text.
local box

local function seek(name)
    local root = box and tolua.cast(box:getRootLayout(), "ktui.Widget")
    return root and ktui.Helper:seekWidgetByName(root, name)
end

local function answerOn(name, answer)
    local button = seek(name)
    if not button then return end
    button:addTouchEventListener(function(sender, event)
        if event == TOUCH_EVENT_ENDED then
            io.stdout:write("demo: message box " .. name .. "\n")
            io.stdout:flush()
            box:hide()
            answer(tolua.cast(box, "Alert"))
        end
    end)
end

function message_box(panel)
    box = panel
    answerOn("ok", function(alert) alert:onOk() end)
    answerOn("cancel", function(alert) alert:onCancell() end)
end

function message_box_content(kind, text)
    local message = seek("message")
    if message then tolua.cast(message, "ktui.Text"):setString(text) end
    if box then box:show() end
    io.stdout:write("demo: message box shows " .. text .. "\n")
    io.stdout:flush()
end
