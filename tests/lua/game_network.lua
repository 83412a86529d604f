-- Game messages and HTTP messages from a script, against the demo backend on 127.0.0.1: the
-- opcode's Lua function is called before its handler, a message over the frame limit is not
-- sent, and a tag keeps its first HTTP receiver.
local check = require "support.check"
local stage = require "support.stage"

local gamePort, httpUrl = backend()
check.truthy(connectGame(gamePort), "connected to the backend's game port")

local waitUntil = stage.waitUntil

local ECHO = 1
local calls = {}
function onEcho(msg, opcode)
    calls[#calls + 1] = {"function", tolua.type(msg), opcode, msg:readStringByLength(msg:remainSize())}
end
NetUtils:registerNetRecvScriptCallback(ECHO, "onEcho")
NetUtils:registerNetRecvScriptHandler(ECHO, function(event, msg)
    calls[#calls + 1] = {"handler", event, tolua.type(msg), msg:readStringByLength(msg:remainSize())}
end)
check.eq(NetUtils:isRegistedProtocol(ECHO), true)
NetUtils:registerNetRecvScriptHandler(0, function() end)
check.eq(NetUtils:isRegistedProtocol(0), false, "opcode 0 registers nothing")

-- Over the frame limit: refused, so its echo never comes before the small one's.
local big = TransMsg()
big:writeString(string.rep("b", 4105))
NetUtils:sendMessage(ECHO, big)
local small = TransMsg()
small:writeString("ping")
NetUtils:sendMessage(ECHO, small)
waitUntil(function() return #calls >= 2 end, "the echo")
step(5)
check.eq(#calls, 2, "one message echoed, to both receivers")
check.eq(table.concat(calls[1], ","), "function,TransMsg,1,ping", "the function first")
check.eq(table.concat(calls[2], ","), "handler,NET_EVENT,TransMsg,ping", "then the handler")

-- The limit itself still goes.
local full = TransMsg()
full:writeString(string.rep("f", 4104))
NetUtils:sendMessage(ECHO, full)
waitUntil(function() return #calls >= 4 end, "the full echo")
check.eq(#calls[4][4], 4104, "a payload of exactly the limit")

NetUtils:unregisterProtocolCallback(ECHO)
check.eq(NetUtils:isRegistedProtocol(ECHO), false)

-- HTTP: the first receiver of a tag stays; the second is dropped and never called.
appFacade()
NetManager:getInstance():setUrl(httpUrl .. "/plat/")
local replies = {}
HttpUtils:registerNetRecvScriptHandler("echo", function(event, msg)
    replies[#replies + 1] = {event, msg:readStringByBSTR(), msg:readStringByLength(5), msg:readDWord(), msg:readByte()}
end)
HttpUtils:registerNetRecvScriptHandler("echo", function()
    replies[#replies + 1] = {"second"}
end)
check.eq(HttpUtils:isRegistedProtocol("echo"), true)
check.eq(HttpUtils:isRegistedProtocol(""), false)
HttpUtils:sendNetData("echo", "hello")
waitUntil(function() return #replies >= 1 end, "the HTTP echo")
step(5)
check.eq(#replies, 1, "one reply, to the first receiver")
check.eq(table.concat(replies[1], ","), "HTTP_NET_EVENT,echo,hello,5,0")

function onPlatEcho(tag, data, length, code)
    replies[#replies + 1] = {tag, data, length, code}
end
HttpUtils:unregisterProtocolCallback("echo")
check.eq(HttpUtils:isRegistedProtocol("echo"), false)
HttpUtils:registerNetRecvScriptCallback("echo", "onPlatEcho")
HttpUtils:sendNetData("echo", "again")
waitUntil(function() return #replies >= 2 end, "the second HTTP echo")
check.eq(table.concat(replies[2], ","), "echo,again,5,0", "the named function gets the reply")
HttpUtils:unregisterProtocolCallback("echo")
HttpUtils:sendNetData("", "nothing")

-- The manager sends directly too: true once it has a base URL, the reply going to the tag's
-- receiver.
local direct = {}
function onDirect(tag, data, length, code)
    direct[#direct + 1] = table.concat({tag, data, length, code}, ",")
end
HttpUtils:registerNetRecvScriptCallback("echo", "onDirect")
local manager = NetManager:getInstance()
manager:setType(NetManager.POST)
check.eq(manager:sendMessage("echo", "direct"), true, "sent")
waitUntil(function() return #direct >= 1 end, "the direct reply")
check.eq(direct[1], "echo,direct,6,0")
HttpUtils:unregisterProtocolCallback("echo")
