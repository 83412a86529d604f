-- Scene changes asked for from each kind of callback, with and without a transition running: the
-- scene asked for last runs, entered once, and takes the touches; every scene before it left and
-- was cleaned up once, and nothing of it is updated afterwards.
local check = require "support.check"
local stage = require "support.stage"

local director = stage.start()
local dispatcher = director:getEventDispatcher()
local scheduler = director:getScheduler()

-- Scene events, shortened, in the order each scene got them.
local short = {enter = "in", enterTransitionFinish = "done", exitTransitionStart = "leaving", exit = "out",
               cleanup = "clean"}

-- The scenes of the row that runs, by name.
local scenes

-- A scene that notes its events (then calls on[event], when given), counts the updates of a node
-- of its own and the touches that reach it.
local function tracked(name, on)
    local scene = kt.Scene:create()
    local info = {scene = scene, events = {}, updates = 0, touches = 0}
    scene:registerScriptHandler(function(event)
        info.events[#info.events + 1] = short[event] or event
        if on and on[event] then
            on[event]()
        end
    end)
    local ticker = kt.Node:create()
    scene:addChild(ticker)
    ticker:scheduleUpdateWithPriorityLua(function() info.updates = info.updates + 1 end, 0)
    local listener = kt.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function()
        info.touches = info.touches + 1
        return true
    end, 40)
    dispatcher:addEventListenerWithSceneGraphPriority(listener, ticker)
    scenes[name] = info
    return scene
end

-- f once, after the given number of scheduler updates.
local function later(updates, f)
    local id
    id = scheduler:scheduleScriptFunc(function()
        updates = updates - 1
        if updates <= 0 then
            scheduler:unscheduleScriptEntry(id)
            f()
        end
    end, 0, false)
end

local function replace(scene) director:replaceScene(scene) end
local function fade(scene) return kt.TransitionFade:create(0, scene) end
-- A transition that lasts longer than any test.
local function slowFade(scene) return kt.TransitionFade:create(1000, scene) end
-- A scene of the row's own that is running when the row starts.
local function a() return scenes.a.scene end

local left = "in,done,leaving,out,clean"
local rows = {
    {"an update replaces", function()
        local trigger = kt.Node:create()
        a():addChild(trigger)
        trigger:scheduleUpdateWithPriorityLua(function() replace(tracked("c")) end, 0)
    end, {a = left, c = "in,done"}},
    {"a scheduled function replaces through a fade", function()
        later(1, function() replace(fade(tracked("c"))) end)
    end, {a = left, c = "in,done"}},
    {"a touch replaces through a fade", function()
        local trigger = kt.Node:create()
        a():addChild(trigger)
        local listener = kt.EventListenerTouchOneByOne:create()
        listener:setSwallowTouches(true)
        listener:registerScriptHandler(function()
            replace(fade(tracked("c")))
            return true
        end, 40)
        dispatcher:addEventListenerWithFixedPriority(listener, -1)
        stage.tap(160, 120)
        dispatcher:removeEventListener(listener)
    end, {a = left, c = "in,done"}},
    {"a click pushes", function()
        local button = ktui.Button:create()
        button:ignoreContentAdaptWithSize(false)
        button:setContentSize({width = 100, height = 50})
        button:setPosition({x = 160, y = 120})
        a():addChild(button)
        button:addClickEventListener(function() director:pushScene(tracked("c")) end)
        step(1)
        stage.tap(160, 120)
    end, {a = "in,done,leaving,out", c = "in,done"}},
    {"a CallFunc replaces", function()
        a():runAction(kt.CallFunc:create(function() replace(tracked("c")) end))
    end, {a = left, c = "in,done"}},
    {"an enter handler replaces", function()
        later(1, function() replace(tracked("b", {enter = function() replace(tracked("c")) end})) end)
    end, {a = left, b = left, c = "in,done"}},
    {"an exit handler replaces the scene that was coming", function()
        scenes.a.on.exit = function() replace(tracked("c")) end
        later(1, function() replace(tracked("b")) end)
    end, {a = left, b = "clean", c = "in,done"}},
    {"the end of a fade chains another fade", function()
        later(1, function()
            replace(fade(tracked("b", {enterTransitionFinish = function() replace(fade(tracked("c"))) end})))
        end)
    end, {a = left, b = left, c = "in,done"}},
    {"the end of a fade replaces", function()
        later(1, function()
            replace(fade(tracked("b", {enterTransitionFinish = function() replace(tracked("c")) end})))
        end)
    end, {a = left, b = left, c = "in,done"}},
    {"an update replaces while a fade runs", function()
        later(1, function() replace(slowFade(tracked("b"))) end)
        later(3, function() replace(tracked("c")) end)
    end, {a = left, b = "in,leaving,out,clean", c = "in,done"}},
    {"a fade asked for while a fade runs", function()
        later(1, function() replace(slowFade(tracked("b"))) end)
        later(3, function() replace(fade(tracked("c"))) end)
    end, {a = left, b = "in,leaving,out,clean", c = "in,done"}},
    {"the incoming scene's enter handler replaces while its fade begins", function()
        later(1, function() replace(slowFade(tracked("b", {enter = function() replace(tracked("c")) end}))) end)
    end, {a = left, b = "in,leaving,out,clean", c = "in,done"}},
    -- Where the game's net replies arrive; events are off while a transition runs.
    {"an after-update listener replaces through a fade", function()
        local asked = false
        local listener = kt.EventListenerCustom:create("director_after_update", function()
            if not asked then
                asked = true
                replace(fade(tracked("c")))
            end
        end)
        dispatcher:addEventListenerWithFixedPriority(listener, 1)
        later(20, function() dispatcher:removeEventListener(listener) end)
    end, {a = left, c = "in,done"}},
    -- The pushed scene goes back to the transition, which brings its scene in again and ends.
    {"a push while a transition runs, then a pop", function()
        local transition
        later(1, function()
            transition = kt.TransitionScene:create(1000, tracked("c"))
            replace(transition)
        end)
        later(3, function() director:pushScene(tracked("b")) end)
        later(5, function() director:popScene() end)
        later(7, function() transition:finish() end)
    end, {a = left, b = left, c = "in,leaving,out,in,done"}, "c"},
}
-- From an armature's movement event and a node timeline's frame event, both of the running scene.
rows[#rows + 1] = {"an armature's movement event replaces", function()
    local made = kts.Armature:create()
    a():addChild(made)
    local animation = made:getAnimation()
    animation:setMovementEventCallFunc(function() replace(tracked("c")) end)
    later(1, function()
        animation:movementEvent(made, 1, "walk")
        made:update(0)
    end)
end, {a = left, c = "in,done"}}
rows[#rows + 1] = {"a timeline's frame event replaces through a fade", function()
    local root = kt.Node:create()
    a():addChild(root)
    local timeline = kts.ActionTimeline:create()
    timeline:setDuration(20)
    local frame = kts.EventFrame:create()
    frame:setFrameIndex(0)
    frame:setEvent("go")
    local track = kts.Timeline:create()
    track:addFrame(frame)
    timeline:addTimeline(track)
    root:runAction(timeline)
    track:setNode(root)
    timeline:setFrameEventCallFunc(function() replace(fade(tracked("c"))) end)
    later(1, function() timeline:gotoFrameAndPlay(0, 20, false) end)
end, {a = left, c = "in,done"}}
-- The same with transitions whose actions move the scenes: the one that ends them runs on the
-- incoming scene, or on the outgoing one. Time is the action manager's, advanced by hand: pushed
-- over halfway, the transition starts again when it is back, and ends once.
for _, kind in ipairs({"TransitionMoveInL", "TransitionSlideInL"}) do
    rows[#rows + 1] = {"a push halfway through a " .. kind .. ", then a pop", function()
        local actions = director:getActionManager()
        later(1, function() replace(kt[kind]:create(1, tracked("c"))) end)
        later(3, function() actions:update(0.5) end)
        later(4, function() director:pushScene(tracked("b")) end)
        later(6, function() director:popScene() end)
        later(8, function() actions:update(0.6) end)
        later(11, function() actions:update(0.6) end)
    end, {a = left, b = left, c = "in,leaving,out,in,done"}, "c"}
end

for _, row in ipairs(rows) do
    local name, start, expected, final = row[1], row[2], row[3], row[4] or "c"
    scenes = {}
    local on = {}
    replace(tracked("a", on))
    step(2)
    scenes.a.on = on
    start()
    step(20)

    check.eq(director:getRunningScene(), scenes[final].scene, name .. ": the scene asked for last runs")
    for scene, info in pairs(scenes) do
        check.eq(table.concat(info.events, ","), expected[scene] or "(none)", name .. ": the events of " .. scene)
    end
    local updates, touches = {}, {}
    for scene, info in pairs(scenes) do
        updates[scene], touches[scene] = info.updates, info.touches
    end
    step(2)
    stage.tap(160, 120)
    for scene, info in pairs(scenes) do
        local running = scene == final
        check.eq(info.updates - updates[scene], running and 2 or 0, name .. ": the updates of " .. scene)
        check.eq(info.touches - touches[scene], running and 1 or 0, name .. ": the touches of " .. scene)
    end
end

-- A change asked for while another is pending, whose scene a later change in the same frame takes
-- out of the stack: the handlers of that scene (or of a node deep in it, or, for a transition, of
-- the scenes it stands between) ask for another change as it exits or is cleaned up. The change
-- asked for last wins and counts once, on the stack the earlier ones left: each row ends with the
-- root scene r, the outer change's scene c and the nested change's scene d where those changes put
-- them. Popped back to r, every other scene has run exit as often as enter and cleanup once, last.
local hooks, nestedCalls

-- A scene (or the given transition) that notes its events, with a node two levels down in it; a
-- hook set on either ("p", "p deep") runs once at its event.
local function kept(name, node)
    node = node or kt.Scene:create()
    local events = {}
    scenes[name] = {scene = node, events = events}
    local function hook(key, event)
        local set = hooks[key]
        if set and set.event == event then
            hooks[key] = nil
            nestedCalls = nestedCalls + 1
            set.call()
        end
    end
    node:registerScriptHandler(function(event)
        events[#events + 1] = short[event] or event
        hook(name, event)
    end)
    local layer = kt.Node:create()
    local deep = kt.Node:create()
    node:addChild(layer)
    layer:addChild(deep)
    deep:registerScriptHandler(function(event) hook(name .. " deep", event) end)
    return node
end

local function push(scene) director:pushScene(scene) end

-- How the scene that the outer change takes out of the stack came to be pending: the frames before
-- the one that asks, and what that frame asks for first. p is the pending scene, or t when a
-- transition is; a and b are scenes around them.
local pendings = {
    {"a covered scene popped to", function()
        push(kept("p"))
        step(2)
        push(kept("b"))
        step(2)
    end, function() director:popScene() end, {"p cleanup", "p deep cleanup"}},
    -- A pushed transition's out scene runs under it: it exits when it leaves the stack.
    {"the scene under a pushed transition popped to", function()
        push(kept("p"))
        step(2)
        push(kept("t", slowFade(kept("b"))))
        step(2)
    end, function() director:popScene() end, {"p exit", "p cleanup", "p deep exit"}},
    {"a scene replacing another", function()
        push(kept("a"))
        step(2)
    end, function() replace(kept("p")) end, {"p cleanup", "p deep cleanup"}},
    {"a pushed scene", function() end, function() push(kept("p")) end, {"p cleanup", "p deep cleanup"}},
    -- Cut short by a pushed scene, the transition has sent its scenes their exit, and cleans them
    -- up with itself.
    {"a transition popped back to", function()
        push(kept("a"))
        step(2)
        replace(kept("t", slowFade(kept("p"))))
        step(2)
        push(kept("b"))
        step(2)
    end, function() director:popScene() end, {"t cleanup", "a cleanup", "p cleanup", "p deep cleanup"}},
    {"a transition replacing a scene", function()
        push(kept("a"))
        step(2)
    end, function() replace(kept("t", slowFade(kept("p")))) end, {"t cleanup", "t deep cleanup"}},
    {"a pushed transition", function() end, function() push(kept("t", slowFade(kept("p")))) end,
     {"t cleanup", "t deep cleanup"}},
    -- A transition under a pushed transition runs with its scenes: leaving the stack, it exits, and
    -- its incoming scene, cut short, hears that its exit starts.
    {"a transition under a pushed transition popped to", function()
        push(kept("a"))
        step(2)
        replace(kept("t", slowFade(kept("p"))))
        step(2)
        push(kept("t2", slowFade(kept("b"))))
        step(2)
    end, function() director:popScene() end,
     {"p exitTransitionStart", "p deep exitTransitionStart", "p exit", "t exit", "a exit", "p cleanup",
      "t cleanup"}},
}
-- The nested change, and the stack it leaves, bottom first.
local nesteds = {
    {"replaces", function() replace(kept("d")) end, {"r", "d"}},
    {"pushes", function() push(kept("d")) end, {"r", "c", "d"}},
    {"pops", function() director:popScene() end, {"r"}},
}

local function nameOf(scene)
    for name, info in pairs(scenes) do
        if info.scene == scene then
            return name
        end
    end
    return tostring(scene)
end

local function count(events, event)
    local n = 0
    for _, seen in ipairs(events) do
        n = n + (seen == event and 1 or 0)
    end
    return n
end

director:popToRootScene()
for _, pending in ipairs(pendings) do
    local how, before, first, triggers = pending[1], pending[2], pending[3], pending[4]
    for _, trigger in ipairs(triggers) do
        local where, event = trigger:match("^(.-) (%w+)$")
        for _, nested in ipairs(nesteds) do
            local name = string.format("%s, %s's %s handler %s", how, where, event, nested[1])
            scenes, hooks, nestedCalls = {}, {}, 0
            replace(kept("r"))
            step(2)
            check.eq(director:getSceneStackSize(), 1, name .. ": the root alone")
            before()
            later(1, function()
                hooks[where] = {event = event, call = nested[2]}
                first()
                replace(kept("c"))
                check.eq(nestedCalls, 1, name .. ": the handler asked, within the change")
            end)
            step(6)
            local stack = nested[3]
            check.eq(director:getSceneStackSize(), #stack, name .. ": the stack's size")
            for i = #stack, 1, -1 do
                check.eq(nameOf(director:getRunningScene()), stack[i], name .. ": scene " .. i .. " of the stack")
                if i > 1 then
                    director:popScene()
                    step(2)
                end
            end
            for scene, info in pairs(scenes) do
                local events = table.concat(info.events, ",")
                local what = name .. ": the events of " .. scene .. " (" .. events .. ")"
                local running = scene == "r" and 1 or 0
                -- Only a transition's incoming scene may never have taken part.
                if #info.events == 0 then
                    check.eq(scene, "p", what)
                else
                    check.eq(count(info.events, "in") - count(info.events, "out"), running, what)
                    check.eq(count(info.events, "clean"), 1 - running, what)
                    check.truthy(running == 1 or info.events[#info.events] == "clean", what)
                end
            end
        end
    end
end

-- Tearing the director down is the engine's own step: from a script, in a frame or outside one,
-- it is refused, and the game goes on.
scenes = {}
replace(tracked("a"))
step(2)
local refusals = {}
later(1, function()
    for _, call in ipairs({"reset", "purgeDirector"}) do
        local ok, message = pcall(director[call], director)
        refusals[#refusals + 1] = not ok and message or "called"
    end
end)
step(2)
check.eq(#refusals, 2, "both asked for in a frame")
check.truthy(refusals[1]:find("kt.Director:reset cannot be called from a script", 1, true), refusals[1])
check.truthy(refusals[2]:find("kt.Director:purgeDirector cannot be called from a script", 1, true), refusals[2])
check.fails(function() director:reset() end, "endToLua")
check.eq(director:getRunningScene(), scenes.a.scene, "the scene still runs")
local before = scenes.a.updates
step(1)
check.eq(scenes.a.updates, before + 1, "and is updated")

-- Two changes in one frame: a running scene that they take out of the stack (the first, or its own
-- exit handler as it leaves) is cleaned up when it leaves, and goes with the node whose action it
-- ran; one that stays under the pushed scene is not. c is the scene that runs after.
local function replaceOnceOnExit()
    local replaced = false
    return {exit = function()
        if not replaced then
            replaced = true
            replace(tracked("c"))
        end
    end}
end
for _, row in ipairs({
    -- {name, a's handlers, the frame's changes, whether a leaves the stack}
    {"replaced, then a scene pushed", nil, function()
        replace(tracked("b"))
        push(tracked("c"))
    end, true},
    {"popped, then a scene pushed", nil, function()
        director:popScene()
        push(tracked("c"))
    end, true},
    {"pushed over, then a scene replacing the pushed one", nil, function()
        push(tracked("b"))
        replace(tracked("c"))
    end, false},
    {"pushed over and popped back, replaced by its exit handler", replaceOnceOnExit(), function()
        push(tracked("b"))
        director:popScene()
    end, true},
}) do
    local name, on, changes, leaves = row[1], row[2], row[3], row[4]
    scenes = {}
    director:popToRootScene()
    step(2)
    push(tracked("a", on))
    step(2)
    local spinner = kt.Node:create()
    a():addChild(spinner)
    spinner:runAction(kt.RepeatForever:create(kt.RotateBy:create(1, 90)))
    step(1)
    later(1, changes)
    step(3)
    check.eq(director:getRunningScene(), scenes.c.scene, name .. ": c runs")
    local events = table.concat(scenes.a.events, ",")
    check.eq(count(scenes.a.events, "clean"), leaves and 1 or 0, name .. ": a's cleanup (" .. events .. ")")
    check.eq(tolua.isnull(spinner), leaves, name .. ": the spinning node is freed")
end
