-- A refusal belongs to the call the script made: a handler that makes a refused call from inside
-- an engine call gets the error itself, and the engine call around it goes on and succeeds.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
step(1)

local node = kt.Node:create()
local seen, entered = nil, 0
node:registerScriptHandler(function(event)
    if event == "enter" then
        entered = entered + 1
        seen = check.errorText(function() node:addChild(node) end)
    end
end)
check.eq(check.errorText(function() scene:addChild(node) end), nil, "the add the script made succeeds")
check.eq(seen, "kt.Node:addChild: the node already has a parent; remove it from that parent first",
         "the handler's own call is refused")
check.eq(node:getParent(), scene, "the node is in the scene")
check.eq(entered, 1, "entered once")
check.eq(node:getChildrenCount(), 0, "the refused add changed nothing")
node:removeFromParent()

-- A refusal raised once does not come back as the error of a later call.
local held = kt.Node:create()
scene:addChild(held)
local other = kt.Node:create()
held:addChild(other)
check.eq(pcall(function() scene:addChild(other) end), false, "the second add is refused")
check.eq(check.errorText(function() scene:getChildrenCount() end), nil, "the next call is clean")
check.eq(check.errorText(function() other:removeFromParent() end), nil, "and so is a later one")
check.eq(other:getParent(), nil, "which did its work")
