-- The scene benchmark: a game-like frame at 1024 x 768. A 200 x 200 orthogonal map of 32 x 32 tiles scrolls
-- diagonally, 20 fountains of 500 additive particles play over it, and 300 labels of 20 characters in one
-- TrueType font sit on top, 50 of them changing their text every frame. KITE_SCENE_PARTS (default
-- "map,particles,text") picks the parts. The resources come from tools/make_scene_bundle.py; the
-- measuring is done by kite_scene_bench, which runs this bundle (scripts/bench.sh --scene).

function __G__TRACKBACK__(message)
    io.stderr:write("LUA ERROR: " .. tostring(message) .. "\n" .. debug.traceback("", 2) .. "\n")
    return message
end

local WIDTH, HEIGHT = 1024, 768
local EMITTERS = 20
local LABELS = 300
local CHANGING = 50

local parts = {}
for part in (os.getenv("KITE_SCENE_PARTS") or "map,particles,text"):gmatch("[^,]+") do
    assert(part == "map" or part == "particles" or part == "text", "KITE_SCENE_PARTS: unknown part " .. part)
    parts[part] = true
end

local director = kt.Director:getInstance()
local scene = kt.Scene:create()

local map, scrollLimit
if parts.map then
    map = kt.TMXTiledMap:create("res/map.tmx")
    assert(map, "res/map.tmx cannot be read")
    local size, tile = map:getMapSize(), map:getTileSize()
    scrollLimit = math.min(size.width * tile.width - WIDTH, size.height * tile.height - HEIGHT)
    scene:addChild(map)
end

if parts.particles then
    for i = 0, EMITTERS - 1 do
        local fountain = kt.ParticleSystemQuad:create("res/fountain.plist")
        assert(fountain, "res/fountain.plist cannot be read")
        fountain:setPosition(WIDTH * (i % 5 + 0.5) / 5, HEIGHT * (math.floor(i / 5) + 0.2) / 4)
        -- Played ahead to full flow, so that every frame measured carries all the particles.
        for _ = 1, 150 do
            fountain:update(1 / 60)
        end
        scene:addChild(fountain)
    end
end

local labels = {}
if parts.text then
    for i = 0, LABELS - 1 do
        local label = kt.Label:createWithTTF(string.format("L%03d  score %08d", i, 0), "res/font.ttf", 14)
        assert(label, "res/font.ttf cannot be read")
        label:setAnchorPoint(0, 0)
        label:setPosition(8 + i % 10 * 101, 6 + math.floor(i / 10) * 25)
        scene:addChild(label)
        labels[i + 1] = label
    end
end

local step = 0
director:getScheduler():scheduleScriptFunc(function()
    step = step + 1
    if map then
        local offset = step % scrollLimit
        map:setPosition(-offset, -offset)
    end
    for i = 1, math.min(CHANGING, #labels) do
        labels[i]:setString(string.format("L%03d  score %08d", i - 1, step * 7 + i))
    end
end, 0, false)

director:runWithScene(scene)
