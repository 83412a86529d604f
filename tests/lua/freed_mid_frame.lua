-- Handlers run in the middle of a frame let go of what the frame is using: the camera a scene is
-- drawing through, the node entry the action manager steps to next. The frame ends, the next ones
-- run, and what was let go is freed.
local check = require "support.check"
local stage = require "support.stage"

local director = stage.start()
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local white = {r = 255, g = 255, b = 255}

local function gone(object, what)
    check.truthy(tolua.isnull(object), what .. " is freed")
end

local function freshScene()
    local scene = kt.Scene:create()
    director:replaceScene(scene)
    step(1)
    return scene
end

-- ---- a camera removed while the scene draws through it ----

-- A rich text lays out in its visit: given one more element, it takes its element nodes out and puts
-- them back, so their exit and cleanup handlers run while the scene draws. {name, remove(scene,
-- camera)}: each form takes the default camera out (-1 is every node's default tag).
local removals = {
    {"removeAllChildrenWithCleanup", function(scene) scene:removeAllChildrenWithCleanup(true) end},
    {"removeChild of the camera", function(scene, camera) scene:removeChild(camera, true) end},
    {"removeChildByTag(-1)", function(scene) scene:removeChildByTag(-1, true) end},
}
for _, event in ipairs({"exit", "cleanup"}) do
    for _, removal in ipairs(removals) do
        local name = string.format("the %s handler of a rich text's node calls %s", event, removal[1])
        local scene = freshScene()
        local camera = scene:getDefaultCamera()
        local rich = ktui.RichText:create()
        rich:ignoreContentAdaptWithSize(true)
        local custom = kt.Node:create()
        custom:setContentSize({width = 10, height = 10})
        local handled = 0
        custom:registerScriptHandler(function(what)
            if what == event then
                handled = handled + 1
                if handled == 1 then
                    removal[2](scene, camera)
                end
            end
        end)
        rich:pushBackElement(ktui.RichElementCustomNode:create(1, white, 255, custom))
        scene:addChild(rich)
        step(1)
        check.eq(handled, 0, name .. ": laid out once, nothing removed yet")
        rich:pushBackElement(ktui.RichElementText:create(2, white, 255, "A", sans, 20))
        step(1)
        check.truthy(handled >= 1, name .. ": the handler ran in the frame")
        check.eq(scene:getDefaultCamera(), nil, name .. ": the scene has no default camera")
        stage.settle()
        gone(camera, name .. ": the camera")
    end
end

-- ---- a node's entry that the action manager steps to next, removed by a release ----

-- p's entry comes first, its child c's next. c has no other holder than p and its actions, so p's
-- destructor takes c's actions away, and c's entry with them. {name, set up(holder, p, c), the
-- call during which the manager lets p go}
local walks = {
    {"p's sequence removes p, then runs an action on c", function(_, p, c)
        p:runAction(kt.Sequence:create(kt.RemoveSelf:create(), kt.CallFunc:create(function()
            c:runAction(kt.RotateBy:create(1, 90))
        end)))
    end, function() step(2) end},
    {"the manager removes all actions of p taken out without cleanup", function(holder, p, c)
        p:runAction(kt.DelayTime:create(10))
        c:runAction(kt.DelayTime:create(10))
        holder:removeChild(p, false)
    end, function() director:getActionManager():removeAllActions() end},
}
for _, walk in ipairs(walks) do
    local scene = freshScene()
    local holder = kt.Node:create()
    scene:addChild(holder)
    local p, c = kt.Node:create(), kt.Node:create()
    p:addChild(c)
    holder:addChild(p)
    step(1)
    walk[2](holder, p, c)
    walk[3]()
    stage.settle()
    gone(p, walk[1] .. ": p")
    gone(c, walk[1] .. ": c")
    check.eq(holder:getChildrenCount(), 0, walk[1] .. ": p left")
end
