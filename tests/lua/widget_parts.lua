-- A widget's own parts (a scroll view's inner container, a button's renderers, an image view's
-- renderer) stay in it: each way a script has of taking one out is refused, naming the part and
-- its widget, and the widget goes on drawing, laying out and scrolling. A node a bone keeps as a
-- display is the bone's in the same way: it cannot be added elsewhere until the bone lets it go.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local image = stage.fixtures .. "sprites/b.png"
local counted, drawsPerFrame = stage.drawCounter()

local function keeps(widget, role)
    return "the node is the " .. widget .. "'s " .. role .. "; a widget's own parts stay in it"
end

local function scrolling(class)
    return function()
        local view = class:create()
        view:setContentSize({width = 100, height = 100})
        view:setInnerContainerSize({width = 100, height = 400})
        return view, view:getInnerContainer()
    end
end

local function button(part)
    return function()
        local b = ktui.Button:create(image)
        b:setTitleText("Go")
        return b, part(b)
    end
end

-- {name, make (widget, part), the refusal's reason}.
local parts = {
    {"a scroll view's inner container", scrolling(ktui.ScrollView), keeps("ScrollView", "inner container")},
    {"a list view's inner container", scrolling(ktui.ListView), keeps("ListView", "inner container")},
    {"a button's title renderer", button(function(b) return b:getTitleRenderer() end),
        keeps("Button", "title renderer")},
    {"a button's renderer", button(function(b) return b:getVirtualRenderer() end), keeps("Button", "normal renderer")},
    {"an image view's renderer", function()
        local view = ktui.ImageView:create(image)
        return view, view:getVirtualRenderer()
    end, keeps("ImageView", "image renderer")},
    {"a check box's renderer", function()
        local box = ktui.CheckBox:create(image, image, image, image, image)
        return box, box:getVirtualRenderer()
    end, keeps("CheckBox", "background renderer")},
    {"a slider's bar", function()
        local slider = ktui.Slider:create()
        slider:loadBarTexture(image)
        return slider, slider:getVirtualRenderer()
    end, keeps("Slider", "bar renderer")},
}

-- {name, the way out (widget, part), the refused call's Lua name, or nil when nothing is refused}.
local waysOut = {
    {"removeFromParent", function(_, part) part:removeFromParent() end, "kt.Node:removeFromParent"},
    {"removeFromParent without cleanup", function(_, part) part:removeFromParent(false) end,
        "kt.Node:removeFromParent"},
    {"removeProtectedChild", function(widget, part) widget:removeProtectedChild(part) end,
        "kt.ProtectedNode:removeProtectedChild"},
    {"removeProtectedChildByTag", function(widget, part)
        part:setTag(4242)
        widget:removeProtectedChildByTag(4242)
    end, "kt.ProtectedNode:removeProtectedChildByTag"},
    {"removeChild", function(widget, part) widget:removeChild(part) end, "kt.Node:removeChild"},
    -- Not refused: every protected child the script added goes, and the parts stay.
    {"removeAllProtectedChildren", function(widget) widget:removeAllProtectedChildren() end},
    -- Refused where the action runs, with a log line.
    {"a RemoveSelf run on it", function(_, part)
        part:runAction(kt.RemoveSelf:create())
        step(2)
    end},
    {"a TargetedAction's RemoveSelf", function(widget, part)
        widget:runAction(kt.TargetedAction:create(part, kt.RemoveSelf:create()))
        step(2)
    end},
}

for _, p in ipairs(parts) do
    for _, way in ipairs(waysOut) do
        local name = p[1] .. ", " .. way[1]
        local widget, part = p[2]()
        scene:addChild(widget)
        counted(widget)
        local own = kt.Node:create()
        own:retain()
        widget:addProtectedChild(own)
        step(1)
        check.eq(drawsPerFrame(), 1, name .. ": drawn before")

        local text = check.errorText(way[2], widget, part)
        check.eq(text, way[3] and (way[3] .. ": " .. p[3]) or nil, name .. ": the error")
        check.eq(part:getParent(), widget, name .. ": the part stays in its widget")
        check.eq(drawsPerFrame(), 1, name .. ": drawn after")
        if way[1] == "removeAllProtectedChildren" then
            check.eq(own:getParent(), nil, name .. ": a protected child the script added goes")
        end
        -- What the script added itself still leaves the usual way.
        if own:getParent() then
            own:removeFromParent()
            check.eq(own:getParent(), nil, name .. ": a protected child the script added leaves")
        end
        own:release()
        widget:removeFromParent()
        stage.settle()
    end
end

-- The crash this keeps away: a scroll view put inside its own inner container.
for _, class in ipairs({ktui.ScrollView, ktui.ListView}) do
    local view, inner = scrolling(class)()
    local name = tolua.type(view)
    scene:addChild(view)
    for i = 1, 8 do
        local item = ktui.Layout:create()
        item:setContentSize({width = 100, height = 50})
        view:addChild(i == 1 and counted(item) or item)
    end
    step(1)
    check.eq(check.errorText(function() scene:addChild(inner) end),
        "kt.Node:addChild: " .. keeps(tolua.type(view):match("%.(%a+)$"), "inner container"),
        name .. ": its container added elsewhere")
    view:retain()
    view:removeFromParent()
    check.eq(check.errorText(function() inner:addChild(view) end),
        "kt.Node:addChild: the node is an ancestor of this one; adding it would make a cycle",
        name .. ": the view added inside its container")
    scene:addChild(view)
    view:release()
    -- Laid out and scrolling as before.
    view:setContentSize({width = 120, height = 90})
    check.eq(inner:getContentSize().width, 120, name .. ": the container follows the view's width")
    check.truthy(inner:getContentSize().height >= 400, name .. ": and keeps its own height")
    view:jumpToTop()
    local top = inner:getPositionY()
    view:jumpToBottom()
    check.truthy(inner:getPositionY() > top, name .. ": it scrolls")
    check.eq(drawsPerFrame(), 1, name .. ": its item drawn once a frame")
    view:removeFromParent()
    stage.settle()
end

-- A part further down the widget's tree: a slider's ball images, children of its ball node. The
-- ball is the slider's third protected child, all of them tagged -1.
do
    local slider = ktui.Slider:create()
    slider:loadBarTexture(image)
    slider:loadSlidBallTextures(image, image, image)
    scene:addChild(slider)
    slider:getProtectedChildByTag(-1):setTag(901)
    slider:getProtectedChildByTag(-1):setTag(902)
    local ball = slider:getProtectedChildByTag(-1)
    local normal = ball:getChildren()[1]
    local reason = keeps("Slider", "ball's normal renderer")
    check.eq(check.errorText(function() normal:removeFromParent() end), "kt.Node:removeFromParent: " .. reason,
        "a ball image taken out")
    check.eq(check.errorText(function() ball:removeChild(normal) end), "kt.Node:removeChild: " .. reason,
        "a ball image removed by the ball")
    ball:removeAllChildren()
    stage.settle()
    check.eq(#ball:getChildren(), 3, "the ball keeps its images")
    slider:setPercent(40)
    slider:loadSlidBallTextureNormal(image)
    check.eq(normal:getParent(), ball, "the image the slider sets is the ball's")
    slider:removeFromParent()
    stage.settle()
end

-- ---- a bone's displays ----

local BONE_KEEPS = 'the node is a display of the bone "arm"; take it out with the bone\'s removeDisplay first'
local HAS_PARENT = "the node already has a parent; remove it from that parent first"

-- An armature in the scene whose bone keeps the node as display 1, shown or not.
local function keptByBone(node, shown)
    local armature = kts.Armature:create()
    scene:addChild(armature)
    local bone = kts.Bone:create("arm")
    armature:addBone(bone, "")
    bone:addDisplay(kt.Sprite:create(image), 0)
    bone:addDisplay(node, 1)
    bone:changeDisplayWithIndex(shown and 1 or 0, true)
    step(1)
    return armature, bone
end

-- {name, the add elsewhere (node), its error}.
local addsElsewhere = {
    {"addChild", function(node) scene:addChild(node) end, "kt.Node:addChild: " .. BONE_KEEPS},
    {"addProtectedChild", function(node)
        local holder = kt.ProtectedNode:create()
        scene:addChild(holder)
        holder:addProtectedChild(node)
    end, "kt.ProtectedNode:addProtectedChild: " .. BONE_KEEPS},
    {"a scroll view's addChild", function(node)
        local view = ktui.ScrollView:create()
        scene:addChild(view)
        view:addChild(node)
    end, "kt.Node:addChild: " .. BONE_KEEPS},
    {"another bone's addDisplay", function(node)
        local other = kts.Armature:create()
        scene:addChild(other)
        local bone = kts.Bone:create("other")
        other:addBone(bone, "")
        bone:addDisplay(node, 0)
        bone:changeDisplayWithIndex(0, true)
    end, "kts.Bone:addDisplay: " .. BONE_KEEPS},
}

for _, shown in ipairs({true, false}) do
    for _, add in ipairs(addsElsewhere) do
        local name = add[1] .. (shown and " of a shown display" or " of a display kept, not shown")
        local node = counted(kt.Sprite:create(image))
        local _, bone = keptByBone(node, shown)
        check.eq(drawsPerFrame(), shown and 1 or 0, name .. ": drawn by the bone")
        check.eq(check.errorText(add[2], node), add[3], name .. ": the error")
        check.eq(node:getParent(), nil, name .. ": placed nowhere")
        check.eq(drawsPerFrame(), shown and 1 or 0, name .. ": drawn as before")
        bone:changeDisplayWithIndex(shown and 0 or 1, true)
        check.eq(drawsPerFrame(), shown and 0 or 1, name .. ": the switch still shows and hides it")
        scene:removeAllChildren()
        stage.settle()
    end
end

-- Let go (removed from the bone, or the armature freed), the node is free to go elsewhere; kept at
-- two places of the same bone, it stays kept until both are gone.
do
    local node = counted(kt.Sprite:create(image))
    node:retain()
    local _, bone = keptByBone(node, true)
    bone:addDisplay(node, 2)
    bone:removeDisplay(1)
    check.eq(check.errorText(function() scene:addChild(node) end), "kt.Node:addChild: " .. BONE_KEEPS,
        "kept at another place of the bone")
    bone:removeDisplay(1)
    scene:addChild(node)
    check.eq(node:getParent(), scene, "let go by the bone, added to the scene")
    check.eq(drawsPerFrame(), 1, "drawn once where it went")
    node:removeFromParent()
    scene:removeAllChildren()
    stage.settle()

    keptByBone(node, true)
    scene:removeAllChildren()
    stage.settle()
    scene:addChild(node)
    check.eq(node:getParent(), scene, "its armature freed, added to the scene")
    check.eq(drawsPerFrame(), 1, "drawn once there")
    node:removeFromParent()
    node:release()
    stage.settle()
end

-- A node placed elsewhere is no display until it is taken out; a particle system is moved into the
-- armature's space, as always.
do
    local holder = kt.Node:create()
    scene:addChild(holder)
    local armature = kts.Armature:create()
    scene:addChild(armature)
    local bone = kts.Bone:create("arm")
    armature:addBone(bone, "")
    local sprite = kt.Sprite:create(image)
    holder:addChild(sprite)
    check.eq(check.errorText(function() bone:addDisplay(sprite, 0) end), "kts.Bone:addDisplay: " .. HAS_PARENT,
        "a held sprite")
    check.eq(sprite:getParent(), holder, "the held sprite stays")
    -- An armature shown by one of its own bones would draw itself without end.
    local free = kts.Armature:create()
    local own = kts.Bone:create("own")
    free:addBone(own, "")
    check.eq(check.errorText(function() own:addDisplay(free, 0) end),
        "kts.Bone:addDisplay: the node is an ancestor of this one; adding it would make a cycle",
        "the bone's own armature")
    local particles = kt.ParticleSystemQuad:createWithTotalParticles(10)
    holder:addChild(particles)
    bone:addDisplay(particles, 0)
    check.eq(particles:getParent(), armature, "a held particle system moves into the armature's space")
    check.eq(check.errorText(function() particles:removeFromParent() end), "kt.Node:removeFromParent: " .. BONE_KEEPS,
        "the placed particle system stays")
    check.eq(check.errorText(function() bone:addDisplay(particles, 1) end), nil, "kept again at another place")
    check.eq(particles:getParent(), armature, "still in the armature's space")
    scene:removeAllChildren()
    stage.settle()
end

-- A display manager a script makes for a bone keeps nothing: the node stays free, where the script
-- put it and running its action through the manager's switches, and after the manager is gone; the
-- manager may go after the bone.
do
    local bone = kts.Bone:create("loose")
    local manager = kts.DisplayManager:create(bone)
    local node = kt.Sprite:create(image)
    manager:addDisplay(node, 0)
    scene:addChild(node)
    check.eq(node:getParent(), scene, "a node a script's manager lists is free")
    node:runAction(kt.RotateBy:create(10, 90))
    manager:changeDisplayWithIndex(0, true)
    manager:changeDisplayWithIndex(-1, true)
    check.eq(node:getParent(), scene, "switched away from by the script's manager, it stays")
    check.eq(node:getNumberOfRunningActions(), 1, "and keeps its action")
    manager:changeDisplayWithIndex(0, true)
    bone, manager = nil, nil
    stage.settle()
    check.eq(node:getParent(), scene, "the script's manager gone, it stays")
    check.eq(node:getNumberOfRunningActions(), 1, "its action still running")
    node:removeFromParent()
    stage.settle()
end
