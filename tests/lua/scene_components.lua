-- The components of scene files from a script: made by their classes, attached to nodes, an
-- attribute file read, values set and read, a render node that follows its component, sound
-- stopped when its component leaves.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local scene = here .. "../fixtures/scene/"

local owner = kt.Node:create()

-- Attributes: values set from the script hide the file's, which hide the defaults.
local attribute = kts.ComAttribute:create()
check.eq(tolua.type(attribute), "kts.ComAttribute", "the attribute class")
check.eq(attribute:getName(), "KTComAttribute", "its default name")
check.eq(attribute:getInt("hp", 5), 5, "no file, nothing stored")
check.eq(attribute:parse(scene .. "attributes.json"), true, "the attribute file parses")
check.eq(attribute:getInt("hp", 5), 42, "from the file")
check.near(attribute:getFloat("speed", 0), 2.5, "a number from the file")
check.eq(attribute:getBool("alive", false), true, "a flag from the file")
check.eq(attribute:getString("title", ""), "hero", "a text from the file")
attribute:setInt("hp", 7)
check.eq(attribute:getInt("hp", 5), 7, "set from the script")
attribute:setString("title", "kite")
check.eq(attribute:getString("title", ""), "kite", "a text set from the script")
check.eq(attribute:parse(scene .. "none.json"), false, "a missing file")
check.eq(owner:addComponent(attribute), true, "attached")
check.eq(owner:getComponent("KTComAttribute"), attribute, "found by name")

-- Render: the node becomes the owner's child while the component is attached.
local sprite = kt.Sprite:create(scene .. "sprite.png")
local render = kts.ComRender:create(sprite, "look")
check.eq(tolua.type(render), "kts.ComRender", "the render class")
check.eq(render:getName(), "look", "named at creation")
check.eq(render:getNode(), sprite, "holds the sprite")
check.eq(owner:addComponent(render), true, "attached")
check.eq(sprite:getParent(), owner, "the sprite joins the owner")
check.eq(owner:removeComponent(render), true, "removed")
check.eq(sprite:getParent(), nil, "the sprite leaves with it")
render:setNode(nil)
check.eq(render:getNode(), nil, "lets go of its node")

-- Audio: its own file and loop drive the plays; leaving the node stops the music.
local audio = kts.ComAudio:create()
check.eq(tolua.type(audio), "kts.ComAudio", "the audio class")
audio:setFile(scene .. "music.wav")
audio:setLoop(true)
check.eq(audio:getFile(), scene .. "music.wav", "its file")
check.eq(audio:isLoop(), true, "its loop")
audio:playBackgroundMusic()
check.eq(audio:isBackgroundMusicPlaying(), true, "plays its file")
check.eq(owner:addComponent(audio), true, "attached")
owner:removeComponent("KTComAudio")
check.eq(audio:isBackgroundMusicPlaying(), false, "stopped when it left the node")

-- Controller: attached under its default name.
local controller = kts.ComController:create()
check.eq(tolua.type(controller), "kts.ComController", "the controller class")
check.eq(controller:getName(), "KTComController", "its default name")
check.eq(owner:addComponent(controller), true, "attached")
check.eq(owner:getComponent("KTComController"), controller, "found by name")
owner:removeAllComponents()
kt.SimpleAudioEngine:destroyInstance()
