-- A rich text changed and laid out again by its own custom node's handler while a layout runs: the
-- running layout finishes, then lays out the elements as they are now, so each element is placed
-- once, where a single layout of the final elements puts it.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local white = {r = 255, g = 255, b = 255}

local function text(word)
    return ktui.RichElementText:create(0, white, 255, word, sans, 20)
end

-- What the rich text shows, left to right: a word for each label, "box" for the custom node.
local function layout(rich, custom)
    local shown, x = {}, {}
    for _, child in ipairs(custom:getParent():getChildren()) do
        shown[#shown + 1] = child == custom and "box" or child:getString()
        x[#x + 1] = child:getPositionX()
    end
    return shown, x
end

-- {name, what the custom node's enter handler does the first time, how the layout is started, the
-- elements shown at the end}.
local rows = {
    {"adds a word and lays out, in the visit",
     function(rich) rich:pushBackElement(text("B")); rich:formatText() end,
     function() step(1) end, {"A", "box", "B"}},
    {"adds a word and lays out, in the script's layout",
     function(rich) rich:pushBackElement(text("B")); rich:formatText() end,
     function(rich) rich:formatText() end, {"A", "box", "B"}},
    {"removes the word before it and lays out",
     function(rich) rich:removeElement(0); rich:formatText() end,
     function() step(1) end, {"box"}},
    {"adds two words, laying out after each",
     function(rich)
         rich:pushBackElement(text("B"))
         rich:formatText()
         rich:insertElement(text("C"), 0)
         rich:formatText()
     end,
     function() step(1) end, {"C", "A", "box", "B"}},
}
for _, row in ipairs(rows) do
    local name, onEnter, start, expected = row[1], row[2], row[3], row[4]
    local rich = ktui.RichText:create()
    rich:ignoreContentAdaptWithSize(true)
    local custom = kt.Node:create()
    custom:setContentSize({width = 10, height = 10})
    local entered = 0
    custom:registerScriptHandler(function(event)
        if event == "enter" then
            entered = entered + 1
            if entered == 1 then
                onEnter(rich)
            end
        end
    end)
    rich:pushBackElement(text("A"))
    rich:pushBackElement(ktui.RichElementCustomNode:create(1, white, 255, custom))
    scene:addChild(rich)
    start(rich)

    local shown, x = layout(rich, custom)
    check.eq(table.concat(shown, " "), table.concat(expected, " "), name .. ": the elements, each once")
    -- Side by side from 0, as one layout of the final elements places them.
    local right = 0
    for i, child in ipairs(custom:getParent():getChildren()) do
        check.near(x[i], right, name .. ": " .. shown[i] .. " placed after the one before")
        right = right + child:getContentSize().width
    end
    check.near(rich:getContentSize().width, right, name .. ": the width")
    check.eq(entered, 2, name .. ": the node entered for each of the two layouts")
    -- Nothing left to do: another frame changes nothing.
    step(1)
    check.eq(table.concat(layout(rich, custom), " "), table.concat(expected, " "), name .. ": the next frame")
    rich:removeFromParent()
    stage.settle()
end
