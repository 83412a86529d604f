-- The calling conventions of the game's own API: argument errors, null objects, overload
-- fallback, number conversions, who owns what new makes, and native exceptions. Errors read
-- "<position of the calling line>: <text>".
local check = require "support.check"

-- Every byte of a message, as hex.
local function bytes(message)
    local out = {}
    message:reset()
    for i = 1, message:dataSize() do
        out[i] = string.format("%02X", message:readByte())
    end
    return table.concat(out, " ")
end

-- ---- error texts -------------------------------------------------------------------------

local message = TransMsg:new_local()
local errors = {
    {function() message:readWord(1) end, ": error in function 'readWord'%.\n%s*argument #2 is 'number'; '%[no object%]' expected%.",
     "an extra argument"},
    {function() TransMsg.readWord(nil) end, ": invalid 'self' in function 'readWord'$", "nil in place of the message"},
    {function() TransMsg.new(nil) end, ": error in function 'new'%.\n%s*argument #1 is 'nil'; 'TransMsg' expected%.",
     "the class-table test takes no nil"},
    {function() message:writeInt("x") end, ": error in function 'writeInt'%.\n%s*argument #2 is 'string'; 'number' expected%.",
     "a text for a number"},
    {function() TransMsg.readWord(GameSceneBase:new_local()) end, ": error in function 'readWord'%.\n%s*argument #1 is 'GameSceneBase'; 'TransMsg' expected%.",
     "an object of another class"},
    {function() NetUtils:sendMessage(1, nil) end, ": error in function 'sendMessage'%.\n%s*argument #3 is 'nil'",
     "nil for an object by reference"},
    {function() NetUtils:registerNetRecvScriptHandler(1, "f") end,
     ": error in function 'registerNetRecvScriptHandler'%.\n%s*argument #3 is 'string'",
     "a text for a Lua function"},
    {function() AppFacade:getInstance("AppMvc") end, ": error in function 'getInstance'%.", "a key that is no 'const' value"},
}
for _, case in ipairs(errors) do
    check.fails(case[1], case[2], case[3])
end

-- A call on the class table of a static member is refused like any wrong first argument.
check.fails(function() AppFacade.getInstance() end, ": error in function 'getInstance'%.\n%s*argument #1 is ",
            "a static member without its class table")

-- ---- number conversions ------------------------------------------------------------------

local conversions = {
    -- member, value, bytes written
    {"writeDWord", -1, "00 00 00 00"},
    {"writeDWord", 4294967296, "FF FF FF FF"},
    {"writeDWord", 3.9, "03 00 00 00"},
    {"writeInt", -1, "FF FF FF FF"},
    {"writeInt", -3.7, "FD FF FF FF"},
    {"writeInt", 1e12, "FF FF FF 7F"},
    {"writeInt", -1e12, "00 00 00 80"},
    {"writeWord", -1, "FF FF"},
    {"writeWord", 0x12345, "45 23"},
    {"writeShort", 40000, "40 9C"},
    {"writeByte", 300, "2C"},
    {"writeByte", -1, "FF"},
    {"writeChar", 1e12, "FF"},
    {"writeBlean", false, "00"},
    {"writeBlean", nil, "00"},
    {"writeBlean", true, "01"},
}
for _, case in ipairs(conversions) do
    local m = TransMsg:new_local()
    m[case[1]](m, case[2])
    check.eq(bytes(m), case[3], case[1] .. "(" .. tostring(case[2]) .. ")")
end
-- NaN names no integer: refused, nothing written.
local refused = TransMsg:new_local()
check.fails(function() refused:writeInt(0 / 0) end, "TransMsg:writeInt: argument 1 %(value%) is not a finite number$")
check.eq(bytes(refused), "", "nothing written")
local float = TransMsg()
float:writeFloat(1e300)
check.eq(float:readFloat(), 3.4028234663852886e38, "a float beyond the range saturates")

-- ---- text arguments and names given back -------------------------------------------------

local facade = AppFacade:getInstance()
check.truthy(rawequal(facade, AppFacade:getInstance()), "the same facade, the same value")
local found, name = facade:hasMediator(12)
check.eq(found, false, "no mediator named 12")
check.eq(name, "12", "a number passes as text and comes back as text")
check.eq(select("#", facade:hasMediator("main_mediator")), 2, "hasMediator answers two values")
check.eq(select("#", facade:sendNotification("ui_operator_probe")), 1, "sendNotification gives the name back")
check.eq(facade:sendNotification("ui_operator_probe"), "ui_operator_probe")

-- ---- overloads ---------------------------------------------------------------------------

-- new of BaseMediator: with a name it answers the mediator and the name, without one the
-- mediator alone (the later overload falls back to the earlier).
check.eq(select("#", BaseMediator:new()), 1, "new without a name")
local named, given = BaseMediator:new("probe_mediator")
check.eq(given, "probe_mediator", "new with a name gives the name back")
check.eq(named:getMediatorName(), "probe_mediator", "the mediator's name through Mvc.Patterns.Mediator")
check.eq(BaseMediator:new():getMediatorName(), "base_mediator", "the default name")
-- Only the first overload raises, under the member's name.
check.fails(function() BaseMediator:new(true, true, true) end, ": error in function 'new'%.", "no overload fits")
-- An IMediator member on a value pushed as Mvc::Patterns::Mediator: no inheritance in Lua.
check.fails(function() Mvc.Interfaces.IMediator.getMediatorName(named) end, ": error in function 'getMediatorName'%.",
            "the interface's member on the pattern's object")
check.eq(Mvc.Patterns.Mediator.getMediatorName(named), "probe_mediator", "the pattern's member")

-- ---- ownership ---------------------------------------------------------------------------

local function identities(count, make)
    local list = {}
    for i = 1, count do
        list[i] = native.mediatorIdentity(make(i))
    end
    return list
end
local function liveCount(list)
    local n = 0
    for _, id in ipairs(list) do
        if native.isLiveMediator(id) then
            n = n + 1
        end
    end
    return n
end

-- Made by new: never collected. Made by new_local or by calling the class: destroyed when
-- their values are collected.
local kept = {}
local unowned = identities(3, function(i)
    kept[i] = BaseMediator:new("unowned" .. i)
    return kept[i]
end)
local owned = identities(3, function(i) return (BaseMediator:new_local("owned" .. i)) end)
local called = identities(3, function(i) return (BaseMediator("called" .. i)) end)
kept = nil
collectgarbage()
collectgarbage()
check.eq(liveCount(unowned), 3, "new: Lua does not own them")
check.eq(liveCount(owned), 0, "new_local: destroyed by the collector")
check.eq(liveCount(called), 0, "a call of the class: destroyed by the collector")

-- delete destroys at once and empties the value: a later call is refused, and the collector
-- does not destroy it again.
local doomed = BaseMediator:new_local("doomed")
local doomedId = native.mediatorIdentity(doomed)
doomed:delete()
check.eq(native.isLiveMediator(doomedId), false, "delete destroys")
check.eq(tolua.isnull(doomed), true, "the value is emptied")
check.fails(function() doomed:getMediatorName() end, ": invalid 'self' in function 'getMediatorName'$", "a call after delete")
check.fails(function() doomed:delete() end, ": invalid 'self' in function 'delete'$", "a second delete")
doomed = nil
collectgarbage()
collectgarbage()

-- A message made by new_local and deleted is not freed again by the collector either.
local gone = TransMsg:new_local()
gone:writeInt(5)
gone:delete()
check.fails(function() gone:dataSize() end, ": invalid 'self' in function 'dataSize'$", "a deleted message")
gone = nil
collectgarbage()

-- An object argument whose object was deleted is refused instead of reaching the native.
local sent = TransMsg:new()
sent:delete()
check.fails(function() NetUtils:sendMessage(5, sent) end, ": invalid 'message' in function 'sendMessage'$",
            "a deleted message sent")

-- ---- native exceptions -------------------------------------------------------------------

check.fails(function() facade:retrieveMediator("no_such_mediator") end, "Cannot find any mediator with name: %[no_such_mediator%]%.",
            "the framework's error reaches the script")
local ok = pcall(function() facade:retrieveProxy("no_such_proxy") end)
check.eq(ok, false, "a missing proxy is an error too")
-- The state is usable after the error.
check.eq(facade:hasMediator("no_such_mediator"), false)
