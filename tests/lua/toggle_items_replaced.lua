-- A toggle given new sub-items shows the one at its index at once: the index stays while it is in
-- range, else the first is shown, and none when the list is empty; from its own tap handler as from
-- anywhere. An item that may not become the toggle's child is refused with the reason adding it
-- gives, and the toggle keeps what it had.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local holder = kt.Node:create()
scene:addChild(holder)
local NONE = 4294967295

-- Items are told apart by their text.
local function item(text)
    return kt.MenuItemFont:create(text)
end
local function textOf(menuItem)
    return menuItem and menuItem:getLabel():getString()
end

-- The toggle shows exactly shown (nil: nothing), at index.
local function shows(toggle, index, shown, what)
    check.eq(toggle:getSelectedIndex(), index, what .. ": the index")
    check.eq(textOf(toggle:getSelectedItem()), textOf(shown), what .. ": the selected item")
    local children = toggle:getChildren()
    check.eq(#children, shown and 1 or 0, what .. ": the children")
    if shown then
        check.eq(textOf(children[1]), textOf(shown), what .. ": the shown item")
        check.truthy(children[1] == shown, what .. ": the shown item itself")
        check.eq(toggle:getContentSize().width, shown:getContentSize().width, what .. ": the size")
    end
end

-- A toggle of A, B and C at index; calls set(toggle, items) from outside, or from its tap handler
-- after the tap moved it to index.
local function run(index, fromHandler, set)
    local items = {A = item("A"), B = item("Bb"), C = item("Ccc")}
    local toggle = kt.MenuItemToggle:create(items.A, items.B, items.C)
    local result
    if fromHandler then
        toggle:setSelectedIndex((index + 2) % 3)
        toggle:registerScriptTapHandler(function() result = {set(toggle, items)} end)
        toggle:activate()
    else
        toggle:setSelectedIndex(index)
        result = {set(toggle, items)}
    end
    return toggle, items, result
end

-- {at index, the new list (names; X, Y and Z are new items), the index and the item shown after}.
local cases = {
    {1, {"X", "Y"}, 1, "Y"},
    {2, {"X", "Y"}, 0, "X"},
    {0, {"X"}, 0, "X"},
    {1, {"X", "B"}, 1, "B"},
    {1, {"B", "X", "Y"}, 1, "X"},
    {1, {}, NONE, nil},
}
for _, case in ipairs(cases) do
    for _, fromHandler in ipairs({false, true}) do
        local what = string.format("at %d, {%s}%s", case[1], table.concat(case[2], ", "),
                                   fromHandler and ", from the tap handler" or "")
        local news = {X = item("X"), Y = item("Yy"), Z = item("Zzz")}
        local toggle, items = run(case[1], fromHandler, function(toggle, olds)
            local list = {}
            for i, name in ipairs(case[2]) do
                list[i] = news[name] or olds[name]
            end
            toggle:setSubItems(list)
        end)
        local expected = case[4] and (news[case[4]] or items[case[4]])
        shows(toggle, case[3], expected, what)
        for name, old in pairs(items) do
            if not table.concat(case[2]):find(name) then
                check.eq(old:getParent(), nil, what .. ": " .. name .. " is let go")
            end
        end
        -- The next tap goes on from there through the new list.
        toggle:activate()
        if #case[2] > 0 then
            local nextName = case[2][(case[3] + 1) % #case[2] + 1]
            shows(toggle, (case[3] + 1) % #case[2], news[nextName] or items[nextName], what .. ", then a tap")
        else
            shows(toggle, NONE, nil, what .. ", then a tap")
        end
    end
end

-- An empty toggle given items shows the first.
do
    local toggle = kt.MenuItemToggle:create(7)
    shows(toggle, NONE, nil, "no items")
    local x, y = item("X"), item("Yy")
    toggle:setSubItems({x, y})
    shows(toggle, 0, x, "no items, then two")
end

-- Refused items: {the item (made from the toggle), the reason}. The reason is the one addSubItem
-- gives; nothing changes.
local HAS_PARENT = "the node already has a parent; remove it from that parent first"
local refused = {
    {"held elsewhere", function()
        local other = item("held")
        holder:addChild(other)
        return other
    end, HAS_PARENT},
    {"the toggle itself", function(toggle) return toggle end, "a node cannot be added to itself"},
    {"the toggle that shows it", function(toggle)
        local outer = kt.MenuItemToggle:create(7)
        outer:addSubItem(toggle)
        outer:setSelectedIndex(0)
        return outer
    end, "the node is an ancestor of this one; adding it would make a cycle"},
}
for _, case in ipairs(refused) do
    for _, fromHandler in ipairs({false, true}) do
        local what = case[1] .. (fromHandler and ", from the tap handler" or "")
        local fresh, bad = item("X"), nil
        local toggle, items, result = run(1, fromHandler, function(toggle)
            bad = case[2](toggle)
            local setText = check.errorText(function() toggle:setSubItems({fresh, bad}) end)
            local addText = check.errorText(function() toggle:addSubItem(bad) end)
            return setText, addText
        end)
        check.eq(result[1], "kt.MenuItemToggle:setSubItems: " .. case[3], what)
        check.eq(result[2], "kt.MenuItemToggle:addSubItem: " .. case[3], what .. ": as addSubItem")
        shows(toggle, 1, items.B, what .. ": kept")
        local kept = toggle:getSubItems()
        check.eq(#kept, 3, what .. ": the items kept")
        check.eq(kept[1], items.A, what .. ": the first item kept")
        check.eq(fresh:getParent(), nil, what .. ": the new item is not taken")
    end
end
step(1)
