-- A frame listener that swaps its sprite's animation, or gives the animation other frames, ends
-- the step at the frame it heard: the Animate reads nothing more of the old frames, whether the
-- script still holds them or nothing does, and the new frames play from the next step, each shown
-- once and each announced.
local check = require "support.check"
local stage = require "support.stage"

local director = stage.start()
local texture = director:getTextureCache():addImage(stage.fixtures .. "sprites/b.png")

-- Frames 1 to count of set A, B or C: 2 x 2 cells of the picture, row by set, column by number,
-- each announcing itself.
local rows = {A = 0, B = 2, C = 4}
local function frames(set, count)
    local out = {}
    for i = 1, count do
        local rect = {x = 2 * i - 2, y = rows[set], width = 2, height = 2}
        out[i] = kt.AnimationFrame:create(kt.SpriteFrame:createWithTexture(texture, rect), 1, {i = i})
    end
    return out
end
local function nameOf(frame)
    local rect = frame:getRect()
    for set, y in pairs(rows) do
        if y == rect.y then
            return set .. (rect.x / 2 + 1)
        end
    end
    return "?"
end

-- {the change, held by the script, what each step showed}. Six frames of 0.05 s stepped by 0.12 s:
-- up to three frames a step.
local cases = {
    {"setAnimation", false, "A1 | A2 | B3 B4 B5 | B6"},
    {"setAnimation", true, "A1 | A2 | B3 B4 B5 | B6"},
    {"setFrames of one", false, "A1 | A2 | - | -"},
    {"setFrames of one", true, "A1 | A2 | - | -"},
}
local dispatcher = director:getEventDispatcher()
for _, case in ipairs(cases) do
    local change, held, expected = case[1], case[2], case[3]
    local what = change .. (held and ", the old frames held by the script" or ", the old frames held by nothing else")
    local sprite, manager = kt.Sprite:create(stage.fixtures .. "sprites/b.png"), kt.ActionManager:new()
    sprite:retain()
    manager:retain()
    local old = kt.Animation:create(frames("A", 6), 0.05, 1)
    local animate = kt.Animate:create(old)
    manager:addAction(animate, sprite, false)
    local oldFrames = old:getFrames()
    if held then
        for _, frame in ipairs(oldFrames) do
            frame:retain()
        end
        old:retain()
    end
    local steps, heard, swapped = {}, {}, false
    local listener = kt.EventListenerCustom:create("KTAnimationFrameDisplayedNotification", function()
        local name = nameOf(sprite:getSpriteFrame())
        heard[#heard + 1] = name
        steps[#steps][#steps[#steps] + 1] = name
        if name == "A2" and not swapped then
            swapped = true
            if change == "setAnimation" then
                animate:setAnimation(kt.Animation:create(frames("B", 6), 0.05, 1))
            else
                animate:getAnimation():setFrames(frames("C", 1))
            end
        end
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
    -- A frame goes by: what the script made is held only by what holds it now.
    step(1)
    for _ = 1, 4 do
        steps[#steps + 1] = {}
        manager:update(0.12)
        -- Nothing is shown that was not announced.
        check.eq(nameOf(sprite:getSpriteFrame()), heard[#heard], what .. ": the frame shown")
    end
    local shown = {}
    for i, names in ipairs(steps) do
        shown[i] = #names > 0 and table.concat(names, " ") or "-"
    end
    check.eq(table.concat(shown, " | "), expected, what)

    dispatcher:removeEventListener(listener)
    if held then
        for _, frame in ipairs(oldFrames) do
            frame:release()
        end
        old:release()
    end
    manager:release()
    sprite:release()
end
