-- The game's smaller script API: the e-mail test, the hooks, rich-text events, music switches
-- kept across a restart of the store, and application event data.
local check = require "support.check"

-- The e-mail pattern: an address anywhere in the text, lower-case after the "@".
local emails = {
    {"ann@example.uk", true},
    {"ann.lee@example.uk", true},
    {"ann@example.uk.and.more", true},
    {"write to ann@example.uk today", true},
    {"ann-lee@example.uk", true},
    {"ann@example.u", false},
    {"@example.uk", false},
    {"ann@EXAMPLE.UK", false},
    {"ann@-example.uk", false},
    {"", false},
    {nil, false},
    {"\255\254@x.uk", false},
    {"\255a@x.uk\128", true},
    {"a\0@x.uk", false},
    {string.rep("a", 300) .. "@x.uk", true},
}
for _, case in ipairs(emails) do
    check.eq(isEmailAddress(case[1]), case[2], string.format("%q", tostring(case[1])))
end
check.fails(function() isEmailAddress({}) end, "error in function 'isEmailAddress'%.")

check.eq(select("#", SetFetchLocalStringFuncHandler(1)), 0, "the hook gives nothing back")
check.fails(function() SetFetchLocalStringFuncHandler(function() end) end,
    "error in function 'SetFetchLocalStringFuncHandler'%.")
check.eq(GLoger:isDebug(), false)
check.fails(function() GLoger.isDebug(nil) end, "error in function 'isDebug'%.")
check.eq(TOUCH_EVENT_CANCELED, 3)
check.eq(UIOP_DISENABLE, 6)
check.eq(EMSG_ALERT, 2)

-- Rich text: each case's events in order, as one line.
local events
local parser = RichTextInfo:create(function(name, attributes)
    local keys = {}
    for k in pairs(attributes) do
        keys[#keys + 1] = k
    end
    table.sort(keys)
    local parts = {}
    for _, k in ipairs(keys) do
        parts[#parts + 1] = k .. "=" .. attributes[k]
    end
    events[#events + 1] = "<" .. name .. (#parts > 0 and " " .. table.concat(parts, " ") or "") .. ">"
end, function(text)
    events[#events + 1] = "'" .. text .. "'"
end, function(name)
    events[#events + 1] = "</" .. name .. ">"
end)
check.eq(tolua.type(parser), "RichTextInfo")
local markup = {
    {"<font color='red'>hi</font>", true, "<font color=red> 'hi' </font>"},
    {"<a><b x='1' y='2'>t</b><b x='3'/></a>", true, "<a> <b x=1 y=2> 't' </b> <b x=3> </b> </a>"},
    {"<p v='a &amp; b'>x &lt; y</p>", true, "<p v=a & b> 'x < y' </p>"},
    {"<p>  two  spaces </p>", true, "<p> '  two  spaces ' </p>"},
    {"<p a='1' a='2'>t</p>", true, "<p a=2> 't' </p>"},
    {"<p><b>unclosed</p>", true, nil},
    {"<p>\255\254 bytes</p>", true, nil},
    {"no markup at all", true, nil},
}
for _, case in ipairs(markup) do
    events = {}
    local ok, given = parser:parseString(case[1])
    check.eq(ok, case[2], case[1])
    check.eq(given, case[1], "the markup comes back")
    if case[3] then
        check.eq(table.concat(events, " "), case[3], case[1])
    end
end
events = {}
local ok, given = parser:parseString("")
check.eq(ok, false, "empty markup")
check.eq(given, "")
check.eq(#events, 0, "no event for empty markup")
check.fails(function() RichTextInfo:create(function() end, 1, function() end) end, "error in function 'create'%.")
-- A parser the script drops is collected and gives its handlers back: the function it held goes too.
do
    local held = setmetatable({}, {__mode = "k"})
    do
        local function handler() end
        held[handler] = true
        check.eq(RichTextInfo:create(handler, handler, handler):parseString("<p>t</p>"), true)
    end
    collectgarbage()
    collectgarbage()
    check.eq(next(held), nil, "the dropped parser's handlers are released")
end

-- Music: the switches live in the key-value store and outlive a restart of it.
local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local tune = here .. "../fixtures/audio/sine"
local music = MusicManage:GetInstance()
local audio = kt.SimpleAudioEngine:getInstance()
local store = kt.UserDefault:getInstance()
check.eq(store:getStringForKey("isPlayBG", "absent"), "absent", "a fresh installation")
music:playBGMusic(tune)
check.eq(audio:isMusicPlaying(), true, "music plays on a fresh installation")
music:stopMusic()
music:stopEffect()
check.eq(audio:isMusicPlaying(), false, "stopped")
restartStore()
store = kt.UserDefault:getInstance()
check.eq(store:getStringForKey("isPlayBG", ""), "0", "music off after the restart")
check.eq(store:getStringForKey("isPlayEffect", ""), "0", "effects off after the restart")
music:playBGMusic(tune)
check.eq(audio:isMusicPlaying(), false, "switched off: nothing plays")
music:startMusic()
check.eq(audio:isMusicPlaying(), false, "switching on starts nothing")
restartStore()
music:playBGMusic(tune)
check.eq(audio:isMusicPlaying(), true, "switched on again, kept across the restart")
music:stopMusic()
music:startMusic()
music:startEffect()
check.fails(function() music:playBGMusic({}) end, "error in function 'playBGMusic'%.")

-- Application event data: the tag, and a new value of Lua's own at each getValue.
local app = BexaApp:getInstance()
check.eq(tolua.type(app), "BexaApp")
local seen = {}
ScriptHandlerMgr:getInstance():registerScriptHandler(tolua.cast(app, "kt.Ref"), function(data)
    local first, second = data:getValue(), data:getValue()
    seen[#seen + 1] = {data:getTag(), tolua.type(first), rawequal(first, second)}
end, 2)
app:notifyAppEvent("FromScript")
ScriptHandlerMgr:getInstance():removeObjectAllHandlers(tolua.cast(app, "kt.Ref"))
collectgarbage()
check.eq(#seen, 1, "one event")
check.eq(seen[1][1], "FromScript")
check.eq(seen[1][2], "kite::Value")
check.eq(seen[1][3], false, "two distinct values")

-- The login glue and the colour helpers do nothing here but check their arguments; a sprite is
-- taken as the engine's own class (or one derived from it) or cast to the API's type name.
check.eq(select("#", JniUtil:callJni(1, 2)), 0)
JniUtil:SDKNeedInfo("id", 1, "role", 2, 3, "zone", 4, 5, "party")
check.fails(function() JniUtil:SDKNeedInfo("id", {}, "role", 2, 3, "zone", 4, 5, "party") end,
    "error in function 'SDKNeedInfo'%.\n%s+argument #3 is 'table'; 'number' expected")
check.fails(function() JniUtil:callJni(1) end, "error in function 'callJni'%.")
local sprite = kt.Sprite:create()
ColorUtils:AddColorGray(sprite)
ColorUtils:RemoveColorGray(kts.Skin:create())
ColorUtils:AddColorGray(tolua.cast(sprite, "kite::Sprite"))
ColorUtils:RemoveColorGray(nil)
check.fails(function() ColorUtils:AddColorGray(kt.Node:create()) end, "argument #2 is 'kt.Node'; 'kt.Sprite' expected")
