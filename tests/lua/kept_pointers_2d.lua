-- What the 2d engine keeps without a reference (a label's own sprites, a sprite's or a particle system's batch
-- node, a grid action's node) never outlives its object, whatever a script does; and objects the script keeps go
-- when they always went.
local check = require "support.check"
local stage = require "support.stage"

local fixtures = stage.fixtures
local fonts = fixtures .. "fonts/"
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
-- 16 x 16, all white.
local white = fixtures .. "sprites/b.png"
local director, scene = stage.start()
local manager = director:getActionManager()

local function settle()
    collectgarbage()
    step(2)
    collectgarbage()
end

-- Whether the last frame lit the scene point (x, y): the scene is black where nothing draws.
local function lit(x, y)
    local rgba = gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, 4)
    return rgba[1] + rgba[2] + rgba[3] > 300
end

-- ---- A label takes no icon, whatever form of addChild a script uses -------------------------------------

local kinds = {
    {"system font", function() return kt.Label:createWithSystemFont("Ab", "DejaVu Sans", 20) end},
    {"TrueType", function() return kt.Label:createWithTTF("Ab", sans, 20) end},
    {"bitmap font", function() return kt.Label:createWithBMFont(fonts .. "boxes.fnt", "AB") end},
    {"char map", function()
        local label = kt.Label:createWithCharMap(fonts .. "digits.plist")
        label:setString("12")
        return label
    end},
    {"empty", function() return kt.Label:create() end},
}
local forms = {
    {"addChild(icon)", function(label, icon) label:addChild(icon) end},
    {"addChild(icon, z)", function(label, icon) label:addChild(icon, 1) end},
    {"addChild(icon, z, tag)", function(label, icon) label:addChild(icon, 1, 7) end},
    {"addChild(icon, z, name)", function(label, icon) label:addChild(icon, 1, "icon") end},
}
for _, kind in ipairs(kinds) do
    for _, form in ipairs(forms) do
        local name = kind[1] .. ", " .. form[1]
        local label = kind[2]()
        label:setAnchorPoint({x = 0, y = 0})
        label:setPosition(100, 100)
        scene:addChild(label)
        step(1)
        local children = label:getChildrenCount()
        local icon = kt.Sprite:create(white)
        -- Beside the text, where the label draws nothing of its own.
        icon:setPosition(-30, 8)
        form[2](label, icon)
        check.eq(label:getChildrenCount(), children, name .. ": the label takes no child")
        check.eq(icon:getParent(), nil, name .. ": the icon has no parent")
        step(1)
        check.eq(lit(70, 108), false, name .. ": nothing drawn where the icon would be")
        label:removeFromParent()
        label, icon = nil, nil
        settle()
    end
end

-- A bitmap-font label still draws its own text: its boxes are white.
local boxes = kt.Label:createWithBMFont(fonts .. "boxes.fnt", "AB")
boxes:setAnchorPoint({x = 0, y = 0})
boxes:setPosition(100, 100)
scene:addChild(boxes)
boxes:addChild(kt.Sprite:create(white))
step(1)
check.eq(lit(105, 108), true, "the bitmap font's first box")
boxes:removeFromParent()
boxes = nil
settle()

-- ---- A label's own sprites taken away: forgotten, and made again when the text next changes --------------

local function systemLabel(shadow)
    local label = kt.Label:createWithSystemFont("Ab", "DejaVu Sans", 20)
    if shadow then
        label:enableShadow({r = 0, g = 0, b = 0, a = 255}, {width = 2, height = -2}, 0)
    end
    return label
end
local removals = {
    {"system font, removeAllChildren", function() return systemLabel(false) end,
     function(label) label:removeAllChildren() end},
    {"system font with shadow, removeAllChildren", function() return systemLabel(true) end,
     function(label) label:removeAllChildren() end},
    {"system font, removeChild of its sprite", function() return systemLabel(false) end,
     function(label) label:removeChild(label:getSystemFontSprite()) end},
    {"system font, its sprite's removeFromParent", function() return systemLabel(true) end,
     function(label) label:getSystemFontSprite():removeFromParent() end},
    {"system font, removeChild of its shadow", function() return systemLabel(true) end,
     function(label) label:removeChild(label:getShadowSprite()) end},
    {"system font, removeAllChildren(false)", function() return systemLabel(true) end,
     function(label) label:removeAllChildren(false) end},
    -- Large letters fill several glyph pages: one batch node each besides the label.
    {"TrueType over several pages, removeAllChildren", function()
        return kt.Label:createWithTTF("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", sans, 96)
    end, function(label) label:removeAllChildren() end},
    {"bitmap font with a letter handed out, removeAllChildren", function()
        local label = kt.Label:createWithBMFont(fonts .. "boxes.fnt", "AB")
        label:getLetter(0)
        return label
    end, function(label) label:removeAllChildren() end},
}
for _, case in ipairs(removals) do
    local name = case[1]
    local label = case[2]()
    label:setAnchorPoint({x = 0, y = 0})
    label:setPosition(10, 10)
    scene:addChild(label)
    step(1)
    local children = label:getChildrenCount()
    check.truthy(children > 0, name .. ": the label has sprites or pages of its own")
    case[3](label)
    check.truthy(label:getChildrenCount() < children, name .. ": they left")
    for _, own in ipairs({label:getSystemFontSprite() or false, label:getShadowSprite() or false}) do
        check.truthy(not own or own:getParent() == label, name .. ": no sprite that left is handed out")
    end
    label:setColor({r = 200, g = 200, b = 200})
    label:setOpacity(200)
    step(1)
    label:setString("Cd")
    step(1)
    check.truthy(label:getChildrenCount() > 0 or label:getFontKind() == 1, name .. ": the new text has its sprites")
    check.truthy(label:getContentSize().width > 0, name .. ": the new text measured")
    label:removeFromParent()
    label = nil
    settle()
end

-- The older label classes draw through a label of their own, which a script can take away too:
-- they go on taking text, and the inner label goes with them.
local wrappers = {
    {"LabelTTF", function() return kt.LabelTTF:create("Ab", "DejaVu Sans", 20) end},
    {"LabelBMFont", function() return kt.LabelBMFont:create("AB", fonts .. "boxes.fnt") end},
}
for _, case in ipairs(wrappers) do
    local name = case[1]
    local label = case[2]()
    scene:addChild(label)
    step(1)
    local inner = label:getChildren()[1]
    label:removeAllChildren()
    settle()
    label:setString("Cd")
    step(1)
    check.eq(label:getString(), "Cd", name .. ": takes text without its inner label")
    check.truthy(not tolua.isnull(inner), name .. ": the inner label lives with it")
    label:removeFromParent()
    label = nil
    settle()
    check.truthy(tolua.isnull(inner), name .. ": and goes with it")
end

-- The new text draws: a bitmap-font label's boxes are back after the update.
local again = kt.Label:createWithBMFont(fonts .. "boxes.fnt", "AB")
again:setAnchorPoint({x = 0, y = 0})
again:setPosition(100, 100)
scene:addChild(again)
step(1)
again:removeAllChildren()
step(1)
check.eq(lit(105, 108), false, "no box while the quads are gone")
again:setString("BA")
step(1)
check.eq(lit(105, 108), true, "the boxes again after the update")
again:removeFromParent()
again = nil
settle()

-- ---- Sprites and particle systems that outlive their batch node -------------------------------------------

-- A level of one batch node holding one sprite, at (x, y) in the scene; the batch node goes with the level.
local function batchedLevel(sprite, x, y)
    local level = kt.Node:create()
    local batch = kt.SpriteBatchNode:create(white)
    level:addChild(batch)
    sprite:setPosition(x, y)
    batch:addChild(sprite)
    scene:addChild(level)
    return level, batch
end

-- A pooled sprite: the script keeps it, and shows it again after its level went.
do
    local sprite = kt.Sprite:create(white)
    sprite:retain()
    local level, batch = batchedLevel(sprite, 40, 40)
    step(1)
    check.eq(lit(40, 40), true, "drawn through the batch node")
    level:removeFromParent()
    level = nil
    settle()
    check.truthy(tolua.isnull(batch), "the batch node went with its level")
    check.eq(sprite:getBatchNode(), nil, "the pooled sprite forgot the batch node")
    sprite:setPosition(200, 120)
    scene:addChild(sprite)
    step(1)
    check.eq(lit(200, 120), true, "the pooled sprite draws itself")
    sprite:setOpacity(128)
    sprite:runAction(kt.FadeOut:create(0.5))
    manager:update(0)
    manager:update(0.6)
    step(1)
    check.eq(lit(200, 120), false, "faded out")
    sprite:removeFromParent()
    sprite:release()
end

-- A fade aimed at a sprite of a level that is torn down while it runs, without any retain.
do
    local sprite = kt.Sprite:create(white)
    local level = batchedLevel(sprite, 40, 40)
    local fade = kt.TargetedAction:create(sprite, kt.FadeOut:create(1))
    scene:runAction(fade)
    manager:update(0)
    manager:update(0.25)
    level:removeFromParent()
    level = nil
    -- Frames take real time: the fade moves only when the script says.
    manager:pauseTarget(scene)
    settle()
    manager:resumeTarget(scene)
    manager:update(0.25)
    check.near(sprite:getOpacity(), 127, "the fade goes on", 1)
    manager:update(1)
    step(1)
    check.eq(scene:getNumberOfRunningActions(), 0, "the fade ended")
    fade = nil
    settle()
    check.truthy(tolua.isnull(sprite), "the sprite went with the fade that kept it")
end

-- A sprite moved into a batch node by a handler of a child that is leaving it: the batch node lists
-- the sprite and not the child, which is freed once it left, and draws the sprite until it is
-- taken out again. {name, the handler's event, how the child leaves}.
local leavingRows = {
    {"cleanup handler, removeChild", "cleanup", function(p, c) p:removeChild(c, true) end},
    {"exit handler, removeChild", "exit", function(p, c) p:removeChild(c, true) end},
    {"cleanup handler, the child's removeFromParent", "cleanup", function(_, c) c:removeFromParent() end},
    {"exit handler, removeAllChildren", "exit", function(p) p:removeAllChildren() end},
}
for _, row in ipairs(leavingRows) do
    local name, event, leave = row[1], row[2], row[3]
    local batch = kt.SpriteBatchNode:create(white)
    scene:addChild(batch)
    local p, c = kt.Sprite:create(white), kt.Sprite:create(white)
    p:setPosition(40, 40)
    c:setPosition(100, 100)
    p:addChild(c)
    scene:addChild(p)
    step(1)
    c:registerScriptHandler(function(what)
        if what == event then
            p:retain()
            p:removeFromParent()
            batch:addChild(p)
            p:release()
        end
    end)
    leave(p, c)
    local listed = batch:getDescendants()
    check.eq(#listed, 1, name .. ": the batch node's sprites")
    check.eq(listed[1], p, name .. ": the batch node's sprite")
    c = nil
    settle()
    check.eq(lit(40, 40), true, name .. ": the sprite draws through the batch node")
    p:removeFromParent()
    check.eq(#batch:getDescendants(), 0, name .. ": the batch node's sprites, the sprite taken out")
    batch:removeFromParent()
    settle()
end

-- A batched sprite's child whose cleanup handler has the batch node sort itself while the child
-- leaves: the child is out of the atlas already, and the sort places the sprites that are in it,
-- the one turned below its parent first.
do
    local batch = kt.SpriteBatchNode:create(white)
    scene:addChild(batch)
    local p, c, d = kt.Sprite:create(white), kt.Sprite:create(white), kt.Sprite:create(white)
    p:setPosition(40, 40)
    p:addChild(c)
    p:addChild(d)
    batch:addChild(p)
    step(1)
    c:registerScriptHandler(function(what)
        if what == "cleanup" then
            p:reorderChild(d, -1)
            batch:sortAllChildren()
        end
    end)
    p:removeChild(c, true)
    local listed = batch:getDescendants()
    check.eq(#listed, 2, "a sort while a batched child leaves: the batch node's sprites")
    check.eq(listed[1], d, "a sort while a batched child leaves: first in the atlas")
    check.eq(listed[2], p, "a sort while a batched child leaves: second in the atlas")
    c = nil
    settle()
    check.eq(lit(40, 40), true, "a sort while a batched child leaves: drawn")
    p:removeFromParent()
    check.eq(#batch:getDescendants(), 0, "a sort while a batched child leaves: none left")
    batch:removeFromParent()
    settle()
end

-- A batched sprite emptied while a child's exit handler gives it a fresh sprite: the fresh sprite
-- leaves with the others, and leaves the batch node too.
do
    local batch = kt.SpriteBatchNode:create(white)
    scene:addChild(batch)
    local p, c = kt.Sprite:create(white), kt.Sprite:create(white)
    p:setPosition(40, 40)
    p:addChild(c)
    batch:addChild(p)
    step(1)
    local fresh
    c:registerScriptHandler(function(what)
        if what == "exit" then
            fresh = kt.Sprite:create(white)
            p:addChild(fresh)
        end
    end)
    p:removeAllChildren()
    check.eq(fresh:getParent(), nil, "a fresh sprite added while its batched parent empties: its parent")
    local listed = batch:getDescendants()
    check.eq(#listed, 1, "a fresh sprite added while its batched parent empties: the batch node's sprites")
    check.eq(listed[1], p, "a fresh sprite added while its batched parent empties: the batch node's sprite")
    c, fresh = nil, nil
    settle()
    p:removeFromParent()
    check.eq(#batch:getDescendants(), 0, "a fresh sprite added while its batched parent empties: none left")
    batch:removeFromParent()
    settle()
end

-- A letter handed out by a label, kept and shown on its own after the label went.
do
    local label = kt.Label:createWithBMFont(fonts .. "boxes.fnt", "AB")
    scene:addChild(label)
    local letter = label:getLetter(0)
    letter:retain()
    step(1)
    label:removeFromParent()
    label = nil
    settle()
    check.eq(letter:getBatchNode(), nil, "the letter forgot its label")
    letter:setPosition(200, 120)
    scene:addChild(letter)
    step(1)
    check.eq(lit(200, 120), true, "the letter draws itself")
    letter:removeFromParent()
    letter:release()
end

-- A pooled particle effect drawn again, alone, after its batch node went.
do
    local effect = kt.ParticleSystemQuad:create(fixtures .. "particles/gravity.plist")
    effect:retain()
    local level = kt.Node:create()
    local batch = kt.ParticleBatchNode:createWithTexture(effect:getTexture())
    batch:addChild(effect)
    level:addChild(batch)
    scene:addChild(level)
    -- Emission runs on script time here, not on the frames' real time.
    effect:update(0.5)
    step(1)
    level:removeFromParent()
    level = nil
    settle()
    check.truthy(tolua.isnull(batch), "the particle batch node went with its level")
    check.eq(effect:getBatchNode(), nil, "the effect forgot the batch node")
    check.truthy(effect:getTexture() ~= nil, "the effect draws with the batch node's texture")
    scene:addChild(effect)
    effect:resetSystem()
    -- Particles die (their quads once sat in the batch) and new ones are born.
    effect:update(5)
    effect:update(0.5)
    check.truthy(effect:getParticleCount() > 0, "the effect emits on its own")
    step(1)
    effect:setOpacity(100)
    step(1)
    effect:removeFromParent()
    effect:release()
end

-- ---- A grid action kept after it ran never reaches its node once that went --------------------------------

local grids = {
    {"waves", function() return kt.Waves3D:create(0.1, {width = 4, height = 4}, 1, 5) end},
    {"shaky tiles", function() return kt.ShakyTiles3D:create(0.1, {width = 4, height = 4}, 3, false) end},
}
for _, case in ipairs(grids) do
    local effect = case[2]()
    effect:retain()
    local node = kt.NodeGrid:create()
    node:addChild(kt.Sprite:create(white))
    scene:addChild(node)
    node:runAction(effect)
    manager:update(0)
    manager:update(0.2)
    check.eq(node:getNumberOfRunningActions(), 0, case[1] .. ": ran to its end")
    step(1)
    node:removeFromParent()
    node = nil
    settle()
    effect:update(0.5)
    check.eq(effect:getTarget(), nil, case[1] .. ": no target after its end")
    effect:release()
end

-- ---- Menu items and a scene forget the children of their own that a script takes away --------------------

local tap = stage.tap
local function spriteItem()
    local item = kt.MenuItemSprite:create(kt.Sprite:create(white), kt.Sprite:create(white), kt.Sprite:create(white))
    return item, function()
        return item:getNormalImage(), item:getSelectedImage(), item:getDisabledImage()
    end
end
local function labelItem()
    local item = kt.MenuItemFont:create("Go")
    return item, function() return item:getLabel() end
end
local itemCases = {
    {"sprite item, removeAllChildren", spriteItem, function(item) item:removeAllChildren() end},
    {"sprite item, its normal image's removeFromParent", spriteItem,
     function(item) item:getNormalImage():removeFromParent() end},
    {"sprite item, removeChild of its selected image", spriteItem,
     function(item) item:removeChild(item:getSelectedImage()) end},
    {"label item, removeAllChildren", labelItem, function(item) item:removeAllChildren() end},
    {"label item, its label's removeFromParent", labelItem, function(item) item:getLabel():removeFromParent() end},
}
for _, case in ipairs(itemCases) do
    local name = case[1]
    local item, parts = case[2]()
    local pressed = 0
    item:registerScriptTapHandler(function() pressed = pressed + 1 end)
    local menu = kt.Menu:create(item)
    menu:setPosition(0, 0)
    item:setAnchorPoint({x = 0.5, y = 0.5})
    item:setPosition(160, 120)
    item:setContentSize({width = 40, height = 40})
    scene:addChild(menu)
    step(1)
    case[3](item)
    settle()
    for _, part in ipairs({parts()}) do
        check.eq(part:getParent(), item, name .. ": what the item hands out is still its child")
    end
    tap(160, 120)
    check.eq(pressed, 1, name .. ": the item still answers a tap")
    item:setEnabled(false)
    item:setEnabled(true)
    if item.setString then
        item:setString("Again")
    end
    step(1)
    menu:removeFromParent()
    item, menu = nil, nil
    settle()
end

-- A fast tile layer forgets the cell sprites a script takes away, whatever tag they carry by then.
local tileCases = {
    {"removeAllChildren", function(layer, tile) layer:removeAllChildren() end},
    {"a retagged tile's removeFromParent", function(layer, tile)
        tile:setTag(1000)
        tile:removeFromParent()
    end},
}
for _, case in ipairs(tileCases) do
    local map = ktexp.TMXTiledMap:create(fixtures .. "tilemaps/level.tmx")
    scene:addChild(map)
    local layer = map:getLayer("ground")
    local cell = {x = 3, y = 1}
    local tile = layer:getTileAt(cell)
    check.truthy(tile ~= nil, case[1] .. ": a cell's sprite")
    step(1)
    case[2](layer, tile)
    tile = nil
    settle()
    check.eq(layer:getTileGIDAt(cell), 0, case[1] .. ": the cell went with its sprite")
    check.eq(layer:getTileAt(cell), nil, case[1] .. ": no sprite for the empty cell")
    layer:setTileGID(5, cell)
    check.eq(layer:getTileGIDAt(cell), 5, case[1] .. ": the cell set again")
    step(1)
    map:removeFromParent()
    map = nil
    settle()
end

-- A scene whose default camera a script took away draws nothing, and forgets the camera.
do
    scene:retain()
    local other = kt.Scene:create()
    director:replaceScene(other)
    step(2)
    other:removeAllChildren(true)
    settle()
    check.eq(other:getDefaultCamera(), nil, "removeAllChildren(true): the camera is forgotten")
    director:setProjection(director:getProjection())
    step(1)
    local cleared = kt.Scene:create()
    director:replaceScene(cleared)
    step(2)
    cleared:removeChild(cleared:getDefaultCamera())
    settle()
    check.eq(cleared:getDefaultCamera(), nil, "removeChild: the camera is forgotten")
    check.eq(kt.Camera:getDefaultCamera(), nil, "the running scene has no default camera")
    director:setProjection(director:getProjection())
    step(1)
    -- removeAllChildren keeps the camera, as it always did.
    cleared = kt.Scene:create()
    director:replaceScene(cleared)
    step(2)
    local camera = cleared:getDefaultCamera()
    cleared:removeAllChildren()
    check.eq(cleared:getDefaultCamera(), camera, "removeAllChildren keeps the default camera")
    check.eq(camera:getParent(), cleared, "as the scene's child")
    -- A camera given to the scene but never added to it leaves the scene's cameras when it goes.
    local loose = kt.Camera:create()
    loose:setScene(cleared)
    settle()
    check.truthy(tolua.isnull(loose), "the loose camera went")
    step(1)
    check.eq(cleared:getDefaultCamera(), camera, "the scene draws with its own camera")
    director:replaceScene(scene)
    step(2)
    scene:release()
    other, cleared, camera = nil, nil, nil
    settle()
end

-- ---- A widget whose protected children a script cleared -------------------------------------------------

-- {widget, what then sets its renderers and reads back}: the clear keeps the widget's own renderers
-- (widget_parts.lua), each widget goes on taking settings, and its renderers go with it (leak
-- detection tells).
local widgets = {
    {"text", function() return ktui.Text:create("Ab", "DejaVu Sans", 20) end,
     function(w) w:setString("Cd"); w:setFontSize(30); check.eq(w:getString(), "Cd", "text") end},
    {"button", function() return ktui.Button:create(white, white, white) end,
     function(w) w:setTitleText("Go"); w:setBright(false); w:setHighlighted(true) end},
    {"check box", function() return ktui.CheckBox:create(white, white, white, white, white) end,
     function(w) w:setSelected(true); w:setEnabled(false); check.eq(w:isSelected(), true, "check box") end},
    {"image", function() return ktui.ImageView:create(white) end, function(w) w:loadTexture(white) end},
    {"loading bar", function() return ktui.LoadingBar:create(white) end, function(w) w:setPercent(50); check.eq(w:getPercent(), 50, "loading bar") end},
    {"slider", function()
        local slider = ktui.Slider:create()
        slider:loadBarTexture(white)
        slider:loadSlidBallTextures(white, white, white)
        slider:loadProgressBarTexture(white)
        return slider
    end, function(w) w:setPercent(50); check.eq(w:getPercent(), 50, "slider") end},
    {"text field", function() return ktui.TextField:create("name", "DejaVu Sans", 20) end,
     function(w) w:setString("Cd"); w:setPlaceHolder("who"); check.eq(w:getString(), "Cd", "text field") end},
    {"bitmap font text", function() return ktui.TextBMFont:create("AB", fonts .. "boxes.fnt") end,
     function(w) w:setString("BA"); check.eq(w:getString(), "BA", "bitmap font text") end},
    {"layout", function()
        local layout = ktui.Layout:create()
        layout:setBackGroundColorType(1)
        layout:setBackGroundImage(white)
        return layout
    end, function(w) w:setBackGroundColorType(2); w:setBackGroundImage(white); w:setBackGroundColorType(0) end},
    {"scroll view", function() return ktui.ScrollView:create() end,
     function(w) w:setInnerContainerSize({width = 400, height = 400}); w:addChild(kt.Node:create()) end},
    {"rich text", function() return ktui.RichText:create() end, function(w) w:formatText() end},
}
for _, row in ipairs(widgets) do
    local name, make, use = row[1], row[2], row[3]
    local widget = make()
    widget:setPosition(200, 200)
    scene:addChild(widget)
    step(1)
    widget:removeAllProtectedChildren()
    settle()
    use(widget)
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({width = 64, height = 32})
    widget:setFlippedX(true)
    widget:setColor({r = 200, g = 100, b = 50})
    widget:setOpacity(100)
    step(1)
    widget:removeFromParent()
    widget = nil
    settle()
end

-- ---- The lifetimes a program relies on stay as they were ---------------------------------------------------

-- A batch node the script lets go goes and takes its children, sprites or particle systems; one
-- the script keeps goes when the script lets go.
local batches = {
    {"sprite", function() return kt.SpriteBatchNode:create(white) end, function() return kt.Sprite:create(white) end},
    {"particle system", function()
        return kt.ParticleBatchNode:createWithTexture(kt.Sprite:create(white):getTexture())
    end, function() return kt.ParticleSystemQuad:createWithTotalParticles(10) end},
}
for _, row in ipairs(batches) do
    local name = row[1]
    local batch, kept, dropped = row[2](), row[3](), row[3]()
    batch:addChild(kept)
    batch:addChild(dropped)
    kept:retain()
    scene:addChild(batch)
    step(1)
    check.eq(kept:getReferenceCount(), 2, name .. ": its parent and the script hold it")
    batch:removeFromParent()
    settle()
    check.truthy(tolua.isnull(batch), name .. ": the batch node went")
    check.truthy(tolua.isnull(dropped), name .. ": the one nobody kept went with it")
    check.eq(kept:getReferenceCount(), 1, name .. ": the kept one has the script's own reference")
    kept:release()
    settle()
    check.truthy(tolua.isnull(kept), name .. ": and goes when the script lets go")
end

-- A batch node that lives on keeps its sprites batched; removing one still unbatches only that one.
do
    local batch = kt.SpriteBatchNode:create(white)
    local a, b = kt.Sprite:create(white), kt.Sprite:create(white)
    batch:addChild(a)
    batch:addChild(b)
    scene:addChild(batch)
    step(1)
    batch:removeChild(a, true)
    check.eq(b:getBatchNode(), batch, "the other sprite stays batched")
    batch:removeFromParent()
    batch, a, b = nil, nil, nil
    settle()
end

-- A label and the sprites of its own go together; a label that keeps its sprites draws them as before.
do
    local label = systemLabel(true)
    scene:addChild(label)
    step(1)
    local sprite, shadow = label:getSystemFontSprite(), label:getShadowSprite()
    check.truthy(sprite and shadow, "a system-font label with a shadow has two sprites")
    label:setString("Ef")
    step(1)
    check.truthy(tolua.isnull(sprite) and tolua.isnull(shadow), "an update frees the old sprites")
    sprite, shadow = label:getSystemFontSprite(), label:getShadowSprite()
    check.truthy(sprite and shadow, "and makes new ones")
    label:removeFromParent()
    settle()
    check.truthy(tolua.isnull(label) and tolua.isnull(sprite) and tolua.isnull(shadow), "all go with the label")
end

-- A grid action run to its end leaves its node's grid as it was: the picture stays distorted.
do
    local node = kt.NodeGrid:create()
    node:addChild(kt.Sprite:create(white))
    scene:addChild(node)
    node:runAction(kt.Waves3D:create(0.1, {width = 4, height = 4}, 1, 5))
    manager:update(0)
    manager:update(0.2)
    check.truthy(node:getGrid() ~= nil and node:getGrid():isActive(), "the grid stays active after the action")
    node:removeFromParent()
    node = nil
    settle()
end
