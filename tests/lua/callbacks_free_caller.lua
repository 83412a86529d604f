-- Script callbacks that remove or close the very object calling them, as games write them: a
-- bullet whose update removes it, a dialog closed from its own check box or text field, a list
-- entry deleted when tapped. The removal takes effect once, the handlers run once, later listeners
-- still get live objects, and what the engine kept alive for the call is gone after the frame.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local fixtures = stage.fixtures
local tap = stage.tap

-- Ends a frame: the autorelease pool empties, so what nothing holds any more is freed.
local function settle(frames)
    step(frames or 1)
end

local function gone(object, what)
    check.truthy(tolua.isnull(object), what .. " is freed")
end

-- ---- a node's update --------------------------------------------------------------------------

-- {name, which node's update removes what}; the node's update runs once and it is freed.
local updateRows = {
    {"an update that removes its node", function(node) node:removeFromParent() end},
    {"an update that removes its parent", function(node) node:getParent():removeFromParent() end},
    {"an update that empties its parent", function(node) node:getParent():removeAllChildren() end},
}
for _, row in ipairs(updateRows) do
    local name, remove = row[1], row[2]
    local parent = kt.Node:create()
    scene:addChild(parent)
    local node = kt.Node:create()
    parent:addChild(node)
    settle()
    local updates = 0
    node:scheduleUpdateWithPriorityLua(function()
        updates = updates + 1
        remove(node)
    end, 0)
    settle(3)
    check.eq(updates, 1, name .. ": updates")
    gone(node, name .. ": the node")
    if not tolua.isnull(parent) then
        parent:removeFromParent()
        settle()
    end
    gone(parent, name .. ": the parent")
end

-- ---- exit and cleanup handlers --------------------------------------------------------------

-- A panel's two kinds of children: its own, and a widget's protected ones (its renderers).
local childKinds = {
    {kind = "child", panel = function() return kt.Node:create() end,
     add = function(panel, child) panel:addChild(child) end,
     remove = function(t) t.child:removeFromParent() end,
     removeByPanel = function(t) t.panel:removeChild(t.child, true) end,
     empty = function(t) t.panel:removeAllChildren() end},
    {kind = "protected child", panel = function() return kt.ProtectedNode:create() end,
     add = function(panel, child) panel:addProtectedChild(child) end,
     remove = function(t) t.panel:removeProtectedChild(t.child) end,
     removeByPanel = function(t) t.panel:removeProtectedChild(t.child, true) end,
     empty = function(t) t.panel:removeAllProtectedChildren() end},
}

-- scene > layer > panel > {child, sibling}, alive only through the scene once the frame ended.
local function tree(kind)
    local t = {layer = kt.Node:create(), panel = kind.panel(), child = kt.Node:create(),
               sibling = kt.Node:create()}
    scene:addChild(t.layer)
    t.layer:addChild(t.panel)
    kind.add(t.panel, t.child)
    kind.add(t.panel, t.sibling)
    settle()
    return t
end

-- {name, the child's event, what its handler does, what starts it, the sibling's same event}.
-- Every row: the child's handler runs once, nothing is left running, and everything is freed
-- after the frame.
local function removeChild(t, kind) kind.remove(t) end
local function removePopup(t) t.panel:removeFromParent() end
local function byPanel(t, kind) kind.removeByPanel(t) end
local function emptyPanel(t, kind) kind.empty(t) end
local lifecycleRows = {
    {"exit removes its node, then the panel emptied", "exit", removeChild, emptyPanel, 1},
    {"exit removes its node, removed by its panel", "exit", removeChild, byPanel, 0},
    {"exit removes its node, the panel removed", "exit", removeChild, removePopup, 1},
    {"exit removes its node, the layer removed", "exit", removeChild,
        function(t) t.layer:removeFromParent() end, 1},
    {"exit removes its popup, the layer removed", "exit", removePopup,
        function(t) t.layer:removeFromParent() end, 1},
    {"exit removes its popup, the popup removed", "exit", removePopup, removePopup, 1},
    {"exit removes its popup, the child removed", "exit", removePopup, removeChild, 1},
    {"exit removes its popup, the layer emptied", "exit", removePopup,
        function(t) t.layer:removeAllChildren() end, 1},
    {"cleanup removes its node, removed by its panel", "cleanup", removeChild, byPanel, 0},
    {"cleanup removes its node, then the panel emptied", "cleanup", removeChild, emptyPanel, 1},
    {"cleanup removes its node, the layer removed", "cleanup", removeChild,
        function(t) t.layer:removeFromParent() end, 1},
    {"cleanup removes its popup, the layer removed", "cleanup", removePopup,
        function(t) t.layer:removeFromParent() end, 1},
}
for _, kind in ipairs(childKinds) do
    for _, row in ipairs(lifecycleRows) do
        local event, handle, start, siblingExpected = row[2], row[3], row[4], row[5]
        local name = kind.kind .. ": " .. row[1]
        local t = tree(kind)
        local handled, siblingEvents = 0, 0
        -- No guard: the handler asks every time it runs.
        t.child:registerScriptHandler(function(what)
            if what == event then
                handled = handled + 1
                handle(t, kind)
            end
        end)
        t.sibling:registerScriptHandler(function(what)
            if what == event then
                siblingEvents = siblingEvents + 1
            end
        end)
        start(t, kind)
        check.eq(handled, 1, name .. ": the child's handler")
        check.eq(siblingEvents, siblingExpected, name .. ": the sibling's handler")
        check.truthy(tolua.isnull(t.child) or not t.child:isRunning(), name .. ": the child is out")
        if not tolua.isnull(t.layer) then
            t.layer:removeFromParent()
        end
        settle()
        check.eq(handled, 1, name .. ": the child's handler, after")
        for _, key in ipairs({"layer", "panel", "child", "sibling"}) do
            gone(t[key], name .. ": the " .. key)
        end
    end
end

-- An exit handler that removes an earlier sibling leaves the walk intact: the later ones exit too.
do
    local layer = kt.Node:create()
    scene:addChild(layer)
    local nodes, exits = {}, {}
    for i = 1, 3 do
        nodes[i] = kt.Node:create()
        layer:addChild(nodes[i])
        nodes[i]:registerScriptHandler(function(what)
            if what == "exit" then
                exits[#exits + 1] = i
                if i == 2 then
                    nodes[1]:removeFromParent()
                end
            end
        end)
    end
    settle()
    layer:removeFromParent()
    check.eq(table.concat(exits, " "), "1 2 3", "every child exits once")
    for i = 1, 3 do
        check.truthy(tolua.isnull(nodes[i]) or not nodes[i]:isRunning(), "child " .. i .. " is not running")
    end
    settle()
    for i = 1, 3 do
        gone(nodes[i], "child " .. i)
    end
end

-- Enumerating children and removing each match reaches every match.
do
    local parent = kt.Node:create()
    scene:addChild(parent)
    for i = 1, 4 do
        local box = kt.Node:create()
        box:setName("enemy")
        parent:addChild(box)
        box:addChild(kt.Node:create())
    end
    settle()
    local seen = 0
    parent:enumerateChildren("//enemy", function(enemy)
        seen = seen + 1
        enemy:removeFromParent()
        return false
    end)
    check.eq(seen, 4, "every enemy is reached")
    check.eq(parent:getChildrenCount(), 0, "and removed")
    parent:removeFromParent()
    settle()
    gone(parent, "the emptied parent")
end

-- A child whose enter handler removes it is not told its transition finished; its panel lives on.
do
    local panel = kt.Node:create()
    scene:addChild(panel)
    local child = kt.Node:create()
    child:retain()
    settle()
    local events = {}
    child:registerScriptHandler(function(what)
        events[#events + 1] = what
        if what == "enter" then
            child:removeFromParent()
        end
    end)
    panel:addChild(child)
    check.eq(table.concat(events, " "), "enter exitTransitionStart exit cleanup", "entered and left once")
    check.eq(panel:getChildrenCount(), 0, "the panel is empty")
    child:release()
    panel:removeFromParent()
    settle()
    gone(child, "the child that left on entering")
    gone(panel, "its panel")
end

-- A node taken out of a parent that is entering or exiting, by its own handler, a child's or a
-- sibling's: it ran (or was entering), so it exits, nothing of it runs after, and it goes when
-- dropped.
-- A child whose enter handler takes the node out of its parent.
local function withLeavingChild(node)
    local child = kt.Node:create()
    child:registerScriptHandler(function(what)
        if what == "enter" then
            node:removeFromParent()
        end
    end)
    node:addChild(child)
end
-- Adds node to a new layer, and the layer to the scene.
local function inEnteringLayer(node)
    local layer = kt.Node:create()
    layer:addChild(node)
    scene:addChild(layer)
    return layer
end
for _, row in ipairs({
    -- {name, build(node) -> a layer to take away after}
    {"a child's enter handler, from the running scene", function(node)
        withLeavingChild(node)
        scene:addChild(node)
    end},
    {"a child's enter handler, from an entering layer", function(node)
        withLeavingChild(node)
        return inEnteringLayer(node)
    end},
    {"its own enter handler, from an entering layer", function(node)
        node:registerScriptHandler(function(what)
            if what == "enter" then
                node:removeFromParent()
            end
        end)
        return inEnteringLayer(node)
    end},
    {"an earlier sibling's exit handler, from an exiting layer", function(node)
        local first = kt.Node:create()
        first:registerScriptHandler(function(what)
            if what == "exit" then
                node:removeFromParent()
            end
        end)
        local layer = kt.Node:create()
        layer:addChild(first)
        layer:addChild(node)
        scene:addChild(layer)
        layer:removeFromParent()
    end},
}) do
    local name, build = row[1], row[2]
    local node = kt.Node:create()
    local updates = 0
    node:scheduleUpdateWithPriorityLua(function() updates = updates + 1 end, 0)
    node:retain()
    local layer = build(node)
    check.eq(node:getParent(), nil, name .. ": the node left")
    check.eq(node:isRunning(), false, name .. ": the node does not run")
    settle()
    check.eq(updates, 0, name .. ": its update does not run")
    node:release()
    if layer then
        layer:removeFromParent()
    end
    settle()
    gone(node, name .. ": the node")
end

-- A child's enter handler that adds a sibling while their panel enters: the sibling enters too,
-- once, after the others, as before any handler could remove what the walk holds.
do
    local panel = kt.Node:create()
    local first = kt.Node:create()
    local added = kt.Node:create()
    local events = {}
    added:registerScriptHandler(function(what) events[#events + 1] = what end)
    first:registerScriptHandler(function(what)
        if what == "enter" then
            panel:addChild(added)
        end
    end)
    panel:addChild(first)
    scene:addChild(panel)
    check.eq(table.concat(events, " "), "enter enterTransitionFinish", "the added sibling entered once")
    check.truthy(added:isRunning(), "the added sibling runs")
    panel:removeFromParent()
    check.eq(table.concat(events, " "), "enter enterTransitionFinish exitTransitionStart exit cleanup", "and left once")
    settle()
    gone(added, "the added sibling")
    gone(panel, "its panel")
end

-- ---- widgets whose listeners close them during a touch ---------------------------------------

-- A full-screen dialog holding one widget; the dialog and the widget are freed once closed.
local function dialog(widget, x, y)
    local panel = ktui.Layout:create()
    panel:setContentSize({width = 320, height = 240})
    scene:addChild(panel)
    widget:setPosition({x = x, y = y})
    panel:addChild(widget)
    settle()
    return panel
end

local function sized(widget, width, height)
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({width = width, height = height})
    return widget
end

local function listOfFour()
    -- A 100 x 200 list of four 100 x 50 touchable rows, its corner at (100, 20).
    local list = ktui.ListView:create()
    list:setContentSize({width = 100, height = 200})
    for _ = 1, 4 do
        local row = ktui.Layout:create()
        row:setContentSize({width = 100, height = 50})
        row:setTouchEnabled(true)
        list:pushBackCustomItem(row)
    end
    return list
end

-- A scroll view taller inside than out, so that it can scroll.
local function scrollView()
    local view = ktui.ScrollView:create()
    view:setContentSize({width = 100, height = 100})
    view:setInnerContainerSize({width = 100, height = 300})
    return view
end
local function clickRemovesTheView(w, _, close)
    w:addClickEventListener(function()
        close()
        w:removeFromParent()
    end)
end

-- {name, make() -> widget, x, y, arm(widget, panel, close), fire(widget), whether the listener
--  closes the dialog (otherwise it removes the widget itself)}; close() counts, and closes the
--  dialog when the row says so. Every row: the listener ran once, widget and dialog are freed.
local widgetRows = {
    {"check box touch end closes its dialog", function() return sized(ktui.CheckBox:create(), 60, 40) end,
        160, 120,
        function(w, _, close)
            w:addTouchEventListener(function(_, event)
                if event == 2 then
                    close()
                end
            end)
        end,
        function() tap(160, 120) end, true},
    {"check box click closes its dialog", function() return sized(ktui.CheckBox:create(), 60, 40) end, 160, 120,
        function(w, _, close) w:addClickEventListener(close) end, function() tap(160, 120) end, true},
    {"scroll view click removes the view",
        scrollView, 100, 70,
        clickRemovesTheView,
        function() tap(150, 120) end, false},
    {"page view click removes the view",
        function()
            local pages = ktui.PageView:create()
            pages:setContentSize({width = 100, height = 100})
            pages:addPage(ktui.Layout:create())
            pages:addPage(ktui.Layout:create())
            pages:setTouchEnabled(true)
            return pages
        end, 100, 70,
        clickRemovesTheView,
        function() tap(150, 120) end, false},
    {"scroll view's auto-scroll event removes the view",
        scrollView, 100, 70,
        function(w, _, close)
            w:addEventListener(function(_, event)
                if event == 4 then -- scrolling
                    close()
                    w:removeFromParent()
                end
            end)
        end,
        function(w) w:scrollToBottom(0.5, false); settle(3) end, false},
    {"slider's touch-began listener removes it",
        function()
            local slider = ktui.Slider:create()
            slider:loadBarTexture(fixtures .. "ui/bar-200x20.png")
            slider:loadSlidBallTextureNormal(fixtures .. "ui/ball-20x20.png")
            slider:setTouchEnabled(true)
            return slider
        end, 160, 120,
        function(w, _, close)
            w:addTouchEventListener(function(_, event)
                if event == 0 then
                    close()
                    w:removeFromParent()
                end
            end)
        end,
        function() tap(60, 120) end, false},
    {"text field's touch-began listener removes it",
        function() return ktui.TextField:create("name", "DejaVu Sans", 16) end, 160, 120,
        function(w, _, close)
            w:addTouchEventListener(function(_, event)
                if event == 0 then
                    close()
                    w:removeFromParent()
                end
            end)
        end,
        function() tap(160, 120) end, false},
}
-- The text field's four events, each closing the dialog: 0 attach, 1 detach, 2 insert, 3 delete.
local fieldSteps = {
    [0] = function() tap(160, 120); settle() end,
    [1] = function() tap(160, 120); settle(); tap(10, 10); settle() end,
    [2] = function() tap(160, 120); settle(); ime("insert", "a"); settle() end,
    [3] = function() tap(160, 120); settle(); ime("insert", "ab"); settle(); ime("delete"); settle() end,
}
for kind = 0, 3 do
    widgetRows[#widgetRows + 1] = {"text field event " .. kind .. " closes its dialog",
        function() return ktui.TextField:create("name", "DejaVu Sans", 16) end, 160, 120,
        function(w, _, close)
            w:addEventListener(function(_, event)
                if event == kind then
                    close()
                end
            end)
        end,
        fieldSteps[kind], true}
end

-- The edit box's change handler closes the dialog; the newline after the text then ends nothing.
widgetRows[#widgetRows + 1] = {"edit box change closes its dialog",
    function() return ktui.EditBox:create({width = 100, height = 30}, fixtures .. "ui/solid-100x40.png", 0) end,
    160, 120,
    function(w, _, close)
        w:registerScriptEditBoxHandler(function(name)
            if name == "changed" then
                close()
            end
        end)
    end,
    function() tap(160, 120); ime("insert", "a\n") end, true}

for _, row in ipairs(widgetRows) do
    local name, make, x, y, arm, fire, closesDialog = unpack(row)
    local widget = make()
    local panel = dialog(widget, x, y)
    local closed = 0
    arm(widget, panel, function()
        closed = closed + 1
        if closesDialog then
            panel:removeFromParent()
        end
    end)
    fire(widget)
    check.eq(closed, 1, name .. ": the listener closed once")
    if not closesDialog then
        check.eq(panel:getChildrenCount(), 0, name .. ": the widget left its dialog")
        panel:removeFromParent()
    end
    settle()
    gone(widget, name .. ": the widget")
    gone(panel, name .. ": the dialog")
end

-- A list's item events: the end of a tap removes the tapped row, the start of one empties the
-- list. The list lives on with its other rows.
for _, row in ipairs({
    {"item end removes the tapped row", 1, function(list) list:removeItem(list:getCurSelectedIndex()) end, 3},
    {"item start removes every row", 0, function(list) list:removeAllItems() end, 0},
}) do
    local name, event, remove, left = row[1], row[2], row[3], row[4]
    local list = listOfFour()
    local panel = dialog(list, 100, 20)
    local tapped = list:getItem(1)
    local events = 0
    list:addEventListener(function(sender, kind)
        if kind == event then
            events = events + 1
            remove(sender)
        end
    end)
    tap(150, 145) -- the second row from the top
    check.eq(events, 1, name .. ": the event")
    check.eq(#list:getItems(), left, name .. ": rows left")
    settle()
    gone(tapped, name .. ": the tapped row")
    check.eq(tolua.isnull(list), false, name .. ": the list lives on")
    panel:removeFromParent()
    settle()
    gone(list, name .. ": the list, closed")
end

-- ---- the focus event -------------------------------------------------------------------------

-- A popup's button loses the focus; the first listener closes the popup, the next still gets both
-- widgets, alive, and the popup is freed after the frame.
do
    local dispatcher = kt.Director:getInstance():getEventDispatcher()
    local popup = ktui.Layout:create()
    scene:addChild(popup)
    local inPopup = sized(ktui.ImageView:create(), 20, 20)
    inPopup:setFocusEnabled(true)
    popup:addChild(inPopup)
    local outside = sized(ktui.ImageView:create(), 20, 20)
    outside:setFocusEnabled(true)
    scene:addChild(outside)
    settle()
    inPopup:requestFocus()

    local seen = {}
    local first = kt.EventListenerFocus:create()
    first:registerScriptHandler(function(lost)
        seen[#seen + 1] = "first"
        if lost == inPopup then
            popup:removeFromParent()
        end
    end)
    local second = kt.EventListenerFocus:create()
    second:registerScriptHandler(function(lost, gained)
        seen[#seen + 1] = "second"
        check.eq(lost, inPopup, "the next listener gets the widget that lost the focus")
        check.eq(tolua.isnull(lost), false, "alive")
        check.eq(lost:getParent(), nil, "and out of its popup")
        check.eq(gained, outside, "and the one that got it")
    end)
    dispatcher:addEventListenerWithFixedPriority(first, 1)
    dispatcher:addEventListenerWithFixedPriority(second, 2)
    outside:requestFocus()
    check.eq(table.concat(seen, " "), "first second", "both listeners")
    settle()
    gone(inPopup, "the button of the closed popup")
    gone(popup, "the closed popup")
    dispatcher:removeEventListener(first)
    dispatcher:removeEventListener(second)
    outside:removeFromParent()
    settle()
    gone(outside, "the focused widget, removed")
end

-- ---- what a widget keeps of its own children -------------------------------------------------

-- An edit box whose children a script removed still edits: its text labels were its own.
do
    local box = ktui.EditBox:create({width = 100, height = 30}, fixtures .. "ui/solid-100x40.png", 0)
    local panel = dialog(box, 160, 120)
    box:removeAllChildren()
    settle()
    local changes = 0
    box:registerScriptEditBoxHandler(function(name)
        if name == "changed" then
            changes = changes + 1
        end
    end)
    tap(160, 120)
    ime("insert", "ab")
    check.eq(changes, 1, "the edit box took the text")
    check.eq(box:getText(), "ab", "its text")
    panel:removeFromParent()
    settle()
    gone(box, "the edit box")
end
