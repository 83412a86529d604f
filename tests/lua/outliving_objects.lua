-- Script objects that outlive what they were tied to: each keeps working, or lets go, when the
-- other side goes first.
local check = require "support.check"
local stage = require "support.stage"

local fixtures = stage.fixtures
local _, scene = stage.start()

local settle = stage.settle

-- A custom widget reader the script releases stays registered and working.
local built, props = 0, 0
local reader = kts.CustomGUIReader:create("ProbeCustom", function()
    built = built + 1
    return ktui.Widget:create()
end, function() props = props + 1 end)
reader:release()
reader = nil
settle()
check.truthy(kts.GUIReader:getInstance():getCustomObject("ProbeCustom"), "the layout reader still has the reader")
local root = kts.GUIReader:getInstance():widgetFromJsonFile(fixtures .. "layout/custom.json")
check.truthy(root, "the layout's custom widget")
check.eq(built, 1, "the released reader's create function")
check.eq(props, 1, "the released reader's property function")

-- A widget's clone keeps its touch and click functions once the model is gone; the model's stop
-- with the model.
local tap = stage.tap
local function button()
    local made = ktui.Button:create()
    made:ignoreContentAdaptWithSize(false)
    made:setContentSize({width = 100, height = 50})
    made:setTouchEnabled(true)
    return made
end
local cases = {
    {"the model goes", function(model, copy) return copy end},
    {"the clone goes", function(model, copy) return model end},
}
for _, case in ipairs(cases) do
    local calls = {}
    local model = button()
    model:addTouchEventListener(function(_, kind) calls[#calls + 1] = "touch " .. kind end)
    model:addClickEventListener(function() calls[#calls + 1] = "click" end)
    local copy = model:clone()
    local kept = case[2](model, copy)
    kept:setPosition({x = 200, y = 150})
    scene:addChild(kept)
    model, copy = nil, nil
    settle()
    tap(200, 150)
    check.eq(table.concat(calls, ", "), "touch 0, touch 2, click", case[1] .. ": the other keeps its functions")
    scene:removeChild(kept)
end

-- An armature forgets a batch node it leaves, and one that dies while the armature lives on.
local armature = kts.Armature:create()
armature:retain()
local batch = kts.BatchNode:create()
batch:addChild(armature)
check.eq(armature:getBatchNode(), batch, "in the batch node")
batch:removeAllChildren()
check.eq(armature:getBatchNode(), nil, "all children removed")
batch = kts.BatchNode:create()
batch:addChild(armature)
batch = nil
settle()
check.eq(armature:getBatchNode(), nil, "the batch node died")
armature:release()

-- A particle display held on by the script forgets the armature that placed it, once that goes.
armature = kts.Armature:create()
scene:addChild(armature)
local bone = kts.Bone:create("spark")
armature:addBone(bone, "")
bone:addDisplay(kt.ParticleSystemQuad:create(fixtures .. "particles/gravity.plist"), 0)
bone:changeDisplayWithIndex(0, true)
local particles = bone:getDisplayRenderNode()
check.eq(tolua.type(particles), "kt.ParticleSystemQuad", "the particle display")
check.eq(particles:getParent(), armature, "placed in the armature's space")
particles:retain()
scene:removeChild(armature)
armature, bone = nil, nil
settle()
check.eq(particles:getParent(), nil, "the armature is gone")
particles:release()
