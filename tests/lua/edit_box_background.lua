-- An edit box made over a background that is not free to take (a widget's own part, a node placed
-- elsewhere) is refused, and the background stays as it was: where it is, its size and its parent.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local image = stage.fixtures .. "sprites/b.png"

local HAS_PARENT = "the node already has a parent; remove it from that parent first"
local function keeps(widget, role)
    return "the node is the " .. widget .. "'s " .. role .. "; a widget's own parts stay in it"
end

-- {name, make (holder, background), the refusal's reason}.
local backgrounds = {
    {"an image view's renderer", function()
        local view = ktui.ImageView:create(image)
        return view, view:getVirtualRenderer()
    end, keeps("ImageView", "image renderer")},
    {"a button's renderer", function()
        local button = ktui.Button:create(image)
        return button, button:getVirtualRenderer()
    end, keeps("Button", "normal renderer")},
    {"a nine-slice sprite in another node", function()
        local holder = kt.Node:create()
        local sprite = ktui.Scale9Sprite:create(image)
        holder:addChild(sprite)
        sprite:setPosition({x = 7, y = 9})
        return holder, sprite
    end, HAS_PARENT},
}

for _, case in ipairs(backgrounds) do
    local name, make, reason = case[1], case[2], case[3]
    local holder, background = make()
    scene:addChild(holder)
    step(1)
    local x, y = background:getPositionX(), background:getPositionY()
    local size = background:getContentSize()

    local text = check.errorText(function()
        return ktui.EditBox:create({width = 200, height = 40}, background)
    end)
    check.eq(text, "ktui.EditBox:create: " .. reason, name)
    local nowX, nowY = background:getPositionX(), background:getPositionY()
    check.eq(nowX .. "," .. nowY, x .. "," .. y, name .. ": where it is")
    local now = background:getContentSize()
    check.eq(now.width .. "x" .. now.height, size.width .. "x" .. size.height, name .. ": its size")
    check.eq(background:getParent(), holder, name .. ": its parent")
    -- Nothing of the refused box is left to hold it or free it.
    stage.settle()
    check.eq(background:getParent(), holder, name .. ": its parent a frame later")
    holder:removeFromParent()
    stage.settle()
end
