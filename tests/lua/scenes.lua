-- Scene files from a script: a scene loaded through kts.SceneReader in both forms and attach
-- modes, nodes found by tag, an attribute component read and set, and the scene's triggers handed
-- to __onParseConfig.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local folder = here .. "../fixtures/scene/"
local files = kt.FileUtils:getInstance()
local saved = files:getSearchPaths()
-- The files the scenes' components name.
files:addSearchPath(folder, true)

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local reader = kts.SceneReader:getInstance()
check.eq(tolua.type(reader), "kts.SceneReader", "the reader")
check.eq(reader, kts.SceneReader:getInstance(), "one reader")
check.eq(reader:sceneReaderVersion(), "1.0.0.0", "the version")
check.eq(reader:getAttachComponentType(), 0, "the attach type")

-- JSON, each game object an empty node carrying its components.
local root = reader:createNodeWithSceneFile("reader.json")
check.eq(tolua.type(root), "kt.Node", "the root")
scene:addChild(root)
check.eq(root:getContentSize().width, 960, "the canvas width")
check.eq(reader:getNodeByTag(1), root, "the root by its tag")
local hero = reader:getNodeByTag(2)
check.eq(hero:getName(), "hero", "a node by tag")
check.eq(tolua.type(hero), "kt.Node", "an empty node")
check.eq(reader:getNodeByTag(7):getName(), "deep", "depth first")
check.eq(reader:getNodeByTag(42), nil, "no such tag")

-- The attribute component: the file's value until a script sets one.
local attributes = hero:getComponent("KTComAttribute")
check.eq(tolua.type(attributes), "kts.ComAttribute", "the attribute component")
check.eq(attributes:getInt("hp", 5), 42, "from the file")
check.eq(attributes:getString("title", ""), "hero", "a text from the file")
check.eq(attributes:getInt("mana", 5), 5, "the default")
attributes:setInt("hp", 7)
check.eq(attributes:getInt("hp", 5), 7, "set from the script")
check.eq(tolua.type(hero:getComponent("KTSprite")), "kts.ComRender", "the render component")

-- The container, each game object with a sprite being the sprite.
local sprites = reader:createNodeWithSceneFile("reader.csb", 1)
scene:addChild(sprites)
check.eq(tolua.type(reader:getNodeByTag(2)), "kt.Sprite", "the sprite itself")
check.eq(reader:getAttachComponentType(), 0, "still 0 after a load with 1")
check.eq(reader:createNodeWithSceneFile("reader.xml"), nil, "no such form")
check.eq(reader:getNodeByTag(1), sprites, "a failed load of no known form keeps the scene")

-- The reader lets go of a scene its holder freed.
reader:createNodeWithSceneFile("reader.json")
step(1)
check.eq(reader:getNodeByTag(1), nil, "the freed scene is not found")

-- Triggers reach the scripts as compact JSON of config type 1, from both forms alike.
local configs = {}
function __onParseConfig(kind, text)
    configs[#configs + 1] = {kind = kind, text = text}
end
local expected = '[{"id":1,"conditions":[{"classname":"ProbeCondition","dataitems":[{"key":"count","value":3},' ..
    '{"key":"ratio","value":0.5},{"key":"label","value":"text"},{"key":"tenth","value":0.1}]}],' ..
    '"actions":[{"classname":"ProbeAction","dataitems":[]}],"events":[{"id":3},{"id":4},{"id":5}]}]'
reader:createNodeWithSceneFile("triggers.json")
reader:createNodeWithSceneFile("triggers.csb")
reader:createNodeWithSceneFile("reader.json")
check.eq(#configs, 2, "one text per scene with triggers")
for i = 1, 2 do
    check.eq(configs[i].kind, 1, "config type")
    check.eq(configs[i].text, expected, "the trigger text")
end
__onParseConfig = nil

scene:removeAllChildren()
kts.SceneReader:destroyInstance()
files:setSearchPaths(saved)
