-- The demo's broadcast bar: each broadcast's bytes are its text (written by
-- tools/make_panel_fixtures.py). The bar hides once the text has gone by (its scroll takes five
-- seconds), unless another broadcast began meanwhile.
local HIDE_WHEN_GONE = 5
local HIDE_TAG = 4242
function broadcast_panel_show_broad(label, tag, data, length, code)
    label:setString(data)
    label:stopActionByTag(HIDE_TAG)
    local hide = kt.Sequence:create(kt.DelayTime:create(HIDE_WHEN_GONE), kt.CallFunc:create(function()
        AppFacade:getInstance():sendNotification("hide_broadcast")
    end))
    hide:setTag(HIDE_TAG)
    label:runAction(hide)
    io.stdout:write("demo: broadcast shows " .. data .. "\n")
    io.stdout:flush()
end
