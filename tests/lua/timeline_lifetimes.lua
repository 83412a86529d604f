-- Node timelines whose nodes, tracks or timeline a script lets go while they play: the timeline
-- plays on with what is left, and nothing reads what went.
local check = require "support.check"
local stage = require "support.stage"

local mixed = stage.fixtures .. "nodetree/mixed.csb"
local _, scene = stage.start()

local settle = stage.settle

-- Frames last as long as they take here, so a play is followed to its end, however many frames
-- that needs.
local function playThrough(timeline, from, to)
    timeline:gotoFrameAndPlay(from, to, false)
    for _ = 1, 6000 do
        if tolua.isnull(timeline) or not timeline:isPlaying() then
            return
        end
        step(1)
    end
    error("the timeline never ended")
end

-- A frame at each given index, in order.
local function track(kind, frames)
    local made = kts.Timeline:create()
    for _, f in ipairs(frames) do
        local frame = kts[kind]:create()
        frame:setFrameIndex(f[1])
        f[2](frame)
        made:addFrame(frame)
    end
    return made
end

local function moving(from, to)
    return track("PositionFrame", {
        {0, function(f) f:setPosition({x = from, y = 0}) end},
        {10, function(f) f:setPosition({x = to, y = 0}) end},
    })
end

local function events(...)
    local frames = {}
    for _, e in ipairs({...}) do
        frames[#frames + 1] = {e[1], function(f) f:setEvent(e[2]) end}
    end
    return track("EventFrame", frames)
end

-- The editor-made panel: the file's timeline moves "title" (bound by its action tag), and a track
-- of the game's own moves "hero" and sets its texture at frame 0.
local function panel()
    local root = kt.StudioLoader:createNode(mixed)
    scene:addChild(root)
    local timeline = kt.StudioLoader:createTimeline(mixed)
    local hero = root:getChildByName("hero")
    local heroMoves = moving(0, 100)
    timeline:addTimeline(heroMoves)
    local texture = track("TextureFrame", {{0, function(f) f:setTextureName(stage.fixtures .. "nodetree/json/red.png") end}})
    timeline:addTimeline(texture)
    root:runAction(timeline)
    heroMoves:setNode(hero)
    texture:setNode(root:getChildByName("title"))
    timeline:gotoFrameAndPlay(0, 10, true)
    return root, timeline, hero
end

-- 1. A node the timeline animates goes while it plays: the other tracks play on.
local leaving = {
    {"removed from its parent", function(root) root:getChildByName("title"):removeFromParent() end},
    {"all children removed", function(root)
        local hero = root:getChildByName("hero")
        hero:retain()
        root:removeAllChildren()
        root:addChild(hero)
        hero:release()
    end},
}
for _, case in ipairs(leaving) do
    local root, timeline, hero = panel()
    step(2)
    local title = root:getChildByName("title")
    case[2](root)
    title = nil
    settle()
    playThrough(timeline, 0, 10)
    check.eq(hero:getPositionX(), 100, case[1] .. ": the other tracks still animate")
    timeline:gotoFrameAndPause(5)
    check.eq(hero:getPositionX(), 50, case[1] .. ": and a jump still poses them")
    scene:removeChild(root)
    settle()
    check.truthy(tolua.isnull(timeline), case[1] .. ": the timeline goes with its root")
end

-- 2. A timeline the script keeps outlives the panel it played: it plays and goes without it.
do
    local root, timeline, hero = panel()
    timeline:retain()
    step(2)
    scene:removeChild(root)
    root, hero = nil, nil
    settle()
    timeline:gotoFrameAndPause(3)
    timeline:release()
    settle()
    check.truthy(tolua.isnull(timeline), "the kept timeline goes at its release")
end

-- 3. A timeline node holds the timeline it is given, and lets it go when replaced or gone.
do
    local holder = kts.ActionTimelineNode:create(kt.Node:create(), kts.ActionTimeline:create())
    scene:addChild(holder)
    settle()
    local first = holder:getActionTimeline()
    check.truthy(first and not tolua.isnull(first), "the given timeline a frame later")
    check.eq(first:getDuration(), 0, "and usable")
    holder:setActionTimeline(kts.ActionTimeline:create())
    settle()
    check.truthy(tolua.isnull(first), "a replaced timeline goes")
    local second = holder:getActionTimeline()
    check.eq(second:getDuration(), 0, "the new one is held")
    scene:removeChild(holder)
    settle()
    check.truthy(tolua.isnull(second), "the timeline goes with its node")
end

-- A timeline node forgets a root taken from it.
local rootTaken = {
    {"its children removed", function(holder) holder:removeAllChildren() end},
    {"the root removed", function(holder) holder:getRoot():removeFromParent() end},
    {"the root removed by the node", function(holder) holder:removeChild(holder:getRoot(), true) end},
}
for _, case in ipairs(rootTaken) do
    local root = kt.Node:create()
    local holder = kts.ActionTimelineNode:create(root, kts.ActionTimeline:create())
    scene:addChild(holder)
    settle()
    case[2](holder)
    settle()
    check.truthy(tolua.isnull(root), case[1] .. ": the root went")
    check.eq(holder:getRoot(), nil, case[1] .. ": the node has no root")
    scene:removeChild(holder)
    settle()
end

-- 4. A track moved to another timeline fires its event frames through that one.
do
    local a, b = kt.Node:create(), kt.Node:create()
    scene:addChild(a)
    scene:addChild(b)
    local first = kts.ActionTimeline:create()
    first:setDuration(20)
    local moved = events({5, "ping"})
    first:addTimeline(moved)
    a:runAction(first)
    moved:setNode(a)
    first:gotoFrameAndPlay(0, 20, true)
    local second = kts.ActionTimeline:create()
    second:setDuration(20)
    second:addTimeline(moving(0, 10))
    b:runAction(second)
    second:gotoFrameAndPlay(0, 20, true)
    local heard = {}
    second:setFrameEventCallFunc(function(frame) heard[#heard + 1] = frame:getEvent() end)
    first:removeTimeline(moved)
    second:addTimeline(moved)
    a:stopAllActions()
    first = nil
    settle()
    playThrough(second, 0, 20)
    check.eq(table.concat(heard, " "), "ping", "the moved track's event through its new timeline")
    scene:removeChild(a)
    scene:removeChild(b)
end

-- 5. A frame the script keeps forgets the track and the node that went.
do
    local node = kt.Node:create()
    scene:addChild(node)
    local kept = kts.EventFrame:create()
    kept:retain()
    local gone = kts.Timeline:create()
    gone:addFrame(kept)
    gone:setNode(node)
    gone = nil
    scene:removeChild(node)
    node = nil
    settle()
    check.eq(kept:getTimeline(), nil, "no track")
    kept:emitEvent()
    check.truthy(not tolua.isnull(kept:getNode()), "the node it was bound to stays with it")
    kept:release()
end

-- 6. A frame event that removes a track: its own, one after it, one before it; the rest play on.
local removals = {
    {"its own track", function(timeline, own) timeline:removeTimeline(own) end, "ping", 2},
    {"a track after it", function(timeline, _, tracks) timeline:removeTimeline(tracks[3]) end, "ping", 2},
    {"a track before it", function(timeline, _, tracks) timeline:removeTimeline(tracks[1]) end, "ping", 2},
    {"every track", function(timeline)
        for _, t in ipairs(timeline:getTimelines()) do
            timeline:removeTimeline(t)
        end
    end, "ping", 0},
}
for _, case in ipairs(removals) do
    local root = kt.Node:create()
    scene:addChild(root)
    local movers = {kt.Node:create(), kt.Node:create()}
    root:addChild(movers[1])
    root:addChild(movers[2])
    local timeline = kts.ActionTimeline:create()
    timeline:setDuration(20)
    local tracks = {moving(0, 100), events({3, "ping"}), moving(0, 100)}
    for _, t in ipairs(tracks) do
        timeline:addTimeline(t)
    end
    root:runAction(timeline)
    tracks[1]:setNode(movers[1])
    tracks[2]:setNode(root)
    tracks[3]:setNode(movers[2])
    local heard = {}
    timeline:setFrameEventCallFunc(function(frame)
        heard[#heard + 1] = frame:getEvent()
        case[2](timeline, frame:getTimeline(), tracks)
    end)
    playThrough(timeline, 0, 20)
    check.eq(table.concat(heard, " "), case[3], case[1] .. ": the event once")
    check.eq(#timeline:getTimelines(), case[4], case[1] .. ": the track is gone")
    for _, t in ipairs(timeline:getTimelines()) do
        if t:getNode() ~= root then
            check.eq(t:getNode():getPositionX(), 100, case[1] .. ": the tracks left still animate")
        end
    end
    scene:removeChild(root)
    settle()
end

-- A frame event that removes key frames of its own track, in a step that passes several of them:
-- the step ends there, and the next one enters the key frame it lands in among those left.
local frameRemovals = {
    {"its own frame", function(track, own) track:removeFrame(own) end, "a c end"},
    {"the frame after it", function(track, _, frames) track:removeFrame(frames[2]) end, "a c end"},
    {"the frames after it", function(track, _, frames)
        track:removeFrame(frames[2])
        track:removeFrame(frames[3])
        track:removeFrame(frames[4])
    end, "a"},
    {"every frame of its track", function(track)
        for _, f in ipairs(track:getFrames()) do
            track:removeFrame(f)
        end
    end, "a"},
}
for _, case in ipairs(frameRemovals) do
    local root = kt.Node:create()
    scene:addChild(root)
    local timeline = kts.ActionTimeline:create()
    timeline:setDuration(40)
    local track = events({1, "a"}, {2, "b"}, {3, "c"}, {30, "end"})
    local frames = track:getFrames()
    timeline:addTimeline(track)
    root:runAction(timeline)
    track:setNode(root)
    local heard = {}
    timeline:setFrameEventCallFunc(function(frame)
        heard[#heard + 1] = frame:getEvent()
        if #heard == 1 then
            case[2](track, frame, frames)
        end
    end)
    timeline:gotoFrameAndPlay(0, 40, false)
    -- A quarter of a second per step: each passes several key frames.
    for _ = 1, 4 do
        timeline:step(0.25)
    end
    check.eq(table.concat(heard, " "), case[3], "a frame event that removes " .. case[1])
    scene:removeChild(root)
    settle()
end

-- 7. A frame event that removes the timeline's root while the script jumps: the jump ends there.
do
    local root = kt.Node:create()
    scene:addChild(root)
    local timeline = kts.ActionTimeline:create()
    timeline:setDuration(20)
    local ping = events({0, "ping"})
    local mover = kt.Node:create()
    root:addChild(mover)
    local moves = moving(0, 100)
    timeline:addTimeline(ping)
    timeline:addTimeline(moves)
    root:runAction(timeline)
    ping:setNode(root)
    moves:setNode(mover)
    local heard = 0
    timeline:setFrameEventCallFunc(function()
        heard = heard + 1
        root:removeFromParent()
    end)
    ping, moves, mover = nil, nil, nil
    settle()
    timeline:gotoFrameAndPlay(0, 20, false)
    check.eq(heard, 1, "the event once")
    check.truthy(tolua.isnull(root) and tolua.isnull(timeline), "the root and its timeline went")
end


-- 8. Where the script keeps nothing of its own, everything goes when it used to: a played panel
-- with its timeline, and a timeline node with its root and timeline.
local kept = {
    {"a played panel removed", function()
        local root, timeline, hero = panel()
        step(2)
        return root, {root, timeline, hero, root:getChildByName("title")}
    end},
    {"a timeline node removed", function()
        local inner = kt.Node:create()
        local timeline = kts.ActionTimeline:create()
        local holder = kts.ActionTimelineNode:create(inner, timeline)
        scene:addChild(holder)
        holder:runAction(timeline)
        step(2)
        return holder, {holder, inner, timeline}
    end},
    {"a timeline node whose timeline moves it and the node above it", function()
        local above = kt.Node:create()
        local timeline = kts.ActionTimeline:create()
        local holder = kts.ActionTimelineNode:create(kt.Node:create(), timeline)
        above:addChild(holder)
        scene:addChild(above)
        local movesHolder, movesAbove = moving(0, 10), moving(0, 20)
        timeline:addTimeline(movesHolder)
        timeline:addTimeline(movesAbove)
        above:runAction(timeline)
        movesHolder:setNode(holder)
        movesAbove:setNode(above)
        timeline:gotoFrameAndPlay(0, 10, true)
        step(2)
        return above, {above, holder, timeline, movesHolder, movesAbove}
    end},
}
for _, case in ipairs(kept) do
    local top, objects = case[2]()
    scene:removeChild(top)
    top = nil
    settle()
    for i, object in ipairs(objects) do
        check.truthy(tolua.isnull(object), case[1] .. ": object " .. i .. " went")
    end
end
