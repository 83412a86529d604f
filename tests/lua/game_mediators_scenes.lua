-- The facade, the mediators, the class registries and the scene base from a script.
local check = require "support.check"

local facade = AppFacade:getInstance()
check.eq(facade:getCurrentSceneMediator(), nil, "no scene mediator yet")
check.eq(facade:getCurrentGameScene(), nil, "no scene yet")

-- ---- registries --------------------------------------------------------------------------

check.eq(RuntimeMediator:load("NoSuchMediator"), nil, "an unknown mediator class")
check.eq(RuntimeMediator:IsType("NoSuchMediator"), false)
check.eq(RuntimeMediator:IsType("MainMediator"), true)
check.eq(RuntimeScene:load("NoSuchScene"), nil, "an unknown scene class")
check.eq(RuntimePanel:load("NoSuchPanel"), nil, "an unknown panel class")
check.eq(RuntimeScene:load("GameSceneBase").m_lpszClassName, "GameSceneBase")
check.eq(RuntimeScene:load("GameSceneBase"):createGameScene(), nil, "a record without a create function")
check.eq(RuntimePanel:load("Alert").m_lpszClassName, "Alert")

local record = RuntimeMediator:load("MainMediator")
check.eq(record.m_lpszClassName, "MainMediator")
check.eq(record._mediatorName, "main_mediator")
check.truthy(rawequal(record, RuntimeMediator:load("MainMediator")), "one record, one value")
check.fails(function() RuntimeMediator.createMediator(nil) end, ": invalid 'self' in function 'createMediator'$")

-- A token links a record; one already in its list stays where it is and the list stays a list.
local token = MEDIATOR_CLASSINIT(record)
check.eq(tolua.type(token), "MEDIATOR_CLASSINIT")
check.truthy(rawequal(RuntimeMediator:load("MainMediator"), record), "the record is still found")
check.eq(RuntimeMediator:IsType("StillNoSuchMediator"), false, "a lookup of a missing name ends")
check.fails(function() MEDIATOR_CLASSINIT:new(nil) end, ": error in function 'new'%.", "no record")
token = nil
collectgarbage()

-- A mediator from the record, named by the record unless a name is given.
local byRecord = record:createMediator()
check.eq(tolua.type(byRecord), "Mvc::Interfaces::IMediator")
check.eq(byRecord:getMediatorName(), "main_mediator", "the record's mediator name")
check.eq(record:createMediator(nil, "other_main"):getMediatorName(), "other_main", "a name given")
check.eq(MainMediator:createMediator(nil), nil, "no mediator without a name")
check.eq(LauncherSceneMediator:createMediator("launcher_probe"):getMediatorName(), "launcher_probe")

-- The class's own create function refuses an empty name (rather than naming a mediator "").
check.eq(record:createMediator(nil, ""), nil, "an empty name")

-- Scene and panel tokens link their records the same way.
check.eq(tolua.type(GAME_SCENE_CLASSINIT(RuntimeScene:load("GameSceneBase"))), "GAME_SCENE_CLASSINIT")
check.eq(RuntimeScene:load("StillNoSuchScene"), nil, "the scene list stays a list")
check.eq(tolua.type(PANEL_CLASSINIT:new_local(RuntimePanel:load("Alert"))), "PANEL_CLASSINIT")
check.eq(RuntimePanel:load("Alert").m_lpszClassName, "Alert", "the panel list stays a list")
check.fails(function() PANEL_CLASSINIT(RuntimeScene:load("GameSceneBase")) end, "error in function 'new'%.",
            "a record of another kind")
collectgarbage()

-- Proxies and commands through the facade, each with the name given back.
local proxy, proxyName = facade:retrieveProxy("net_data_proxy")
check.eq(tolua.type(proxy), "Mvc::Interfaces::IProxy")
check.eq(proxyName, "net_data_proxy")
check.eq(proxy:getProxyName(), "net_data_proxy")
check.eq(type(proxy:getData()), "userdata", "a proxy's data is a raw pointer")
check.eq(facade:hasProxy("net_data_proxy"), true)
check.eq(facade:removeProxy("no_such_proxy"), nil, "removing what is not there")
check.eq(facade:hasCommand("change_scene"), true)
check.eq(tolua.type((facade:retrieveCommand("change_scene"))), "Mvc::Interfaces::ICommand")
check.eq(facade:removeCommand("no_such_command"), nil)
check.fails(function() facade:retrieveCommand("no_such_command") end, "no_such_command", "a missing command")

-- ---- a scene base ------------------------------------------------------------------------

local scene = GameSceneBase:new()
for _, getter in ipairs({"getBackground", "getUILayer", "getTipLayer", "getGuidLayer", "getStage"}) do
    check.eq(scene[getter](scene), nil, getter .. " before the scene is set up")
end
check.truthy(native.initScene(scene), "the scene sets up")
check.eq(tolua.type(scene:getUILayer()), "kite::Layer", "layers are of the member-less family")
check.eq(tolua.type(scene:getStage()), "kite::Scene")
check.eq(tolua.type(scene:getBackground()), "kite::Sprite")
check.truthy(rawequal(scene:getTipLayer(), scene:getTipLayer()), "the same layer, the same value")
check.eq(scene:getTipLayer().setPosition, nil, "no engine members on the member-less type")

-- Script events: one handler at a time, the replaced one given back.
local heard = {}
scene:registeScriptFunctionHandler(function(event) heard[#heard + 1] = "first " .. event end)
local firstId = native.sceneHandler(scene)
check.truthy(native.handlerExists(firstId), "the first handler is held")
scene:registeScriptFunctionHandler(function(event, message)
    heard[#heard + 1] = "second " .. event .. " " .. message:readByte()
end)
check.eq(native.handlerExists(firstId), false, "the first handler id is released")
native.sceneEvent(scene, "NET_EVENT", "\7")
check.eq(table.concat(heard, ","), "second NET_EVENT 7", "only the second handler hears")
check.fails(function() GameSceneBase.registeScriptFunctionHandler(nil, print) end,
            ": invalid 'self' in function 'registeScriptFunctionHandler'$")

-- ---- the scene mediator ------------------------------------------------------------------

local main = record:createMediator(scene)
facade:registerMediator(main)
step(1)
local current = facade:getCurrentSceneMediator()
check.eq(tolua.type(current), "const BaseSceneMediator", "the current scene mediator is const")
check.truthy(rawequal(facade:getCurrentGameScene(), scene), "the scene, as the same value")
local found, name = facade:hasMediator("main_mediator")
check.eq(found, true)
check.eq(name, "main_mediator")
check.eq(select("#", facade:retrieveMediator("main_mediator")), 2, "the mediator and its name")

-- Const members take it, the others refuse it.
check.eq(current:getRuntimeMediator().m_lpszClassName, "MainMediator", "the derived class's record")
check.eq(type(current:getUserData()), "userdata", "user data of a const mediator")
check.eq(Mvc.Patterns.Mediator.getMediatorName(current), "main_mediator")
check.truthy(Mvc.Patterns.Mediator.getViewComponent(current) ~= nil, "the scene as view component")
local node = kt.Node:create()
local asNode = tolua.cast(node, "kite::Node")
for _, member in ipairs({"addWidget", "removeWidget", "addTips", "removeTips", "addGuide", "removeGuide"}) do
    check.fails(function() current[member](current, asNode) end, ": error in function '" .. member .. "'%.",
                member .. " on a const mediator")
end
check.fails(function() current:setUserData(nil) end, ": error in function 'setUserData'%.")

-- Cast to the plain type, the layer members work on the scene's layers, with any node a script
-- holds: the API's own node type, or an engine node of any class.
local mediator = tolua.cast(current, "BaseSceneMediator")
local layers = {
    {"addWidget", "removeWidget", "getUILayer"},
    {"addTips", "removeTips", "getTipLayer"},
    {"addGuide", "removeGuide", "getGuidLayer"},
}
local widget = ktui.Layout:create()
local nodes = {{"kite::Node", asNode, node}, {"kt.Node", node, node}, {"ktui.Layout", widget, widget}}
for _, case in ipairs(layers) do
    for _, held in ipairs(nodes) do
        local what = case[1] .. " with " .. held[1]
        local layer = tolua.cast(scene[case[3]](scene), "kt.Layer")
        local before = layer:getChildrenCount()
        mediator[case[1]](mediator, held[2])
        check.eq(layer:getChildrenCount(), before + 1, what)
        check.truthy(rawequal(held[3]:getParent(), layer), what .. " gives the node the layer as parent")
        mediator[case[2]](mediator, held[2])
        check.eq(layer:getChildrenCount(), before, case[2] .. " with " .. held[1])
    end
end
check.fails(function() mediator:addWidget(kt.Animation:create()) end, ": error in function 'addWidget'%.",
            "an engine object that is no node")
check.fails(function() mediator:addWidget(nil) end, ": error in function 'addWidget'%.", "nil is no node")
local marker = TransMsg:new()
marker:writeInt(1)
mediator:setUserData(marker:allData())
check.eq(mediator:getUserData(), marker:allData(), "user data back as the same pointer")
marker:delete()

-- The facade's notifications, with and without a body.
check.eq(facade:sendNotification("show_waiting"), "show_waiting")
local sentName, sentType = facade:sendNotification("show_waiting", nil, "kind")
check.eq(sentName, "show_waiting")
check.eq(sentType, "kind")
check.eq(Mvc.Patterns.Facade:broadcastNotification("hide_waiting"), "hide_waiting")
check.eq(select("#", Mvc.Patterns.Facade:hasCore("AppMvc")), 2)
check.eq(Mvc.Patterns.Facade:hasCore("AppMvc"), true)

-- Removing the mediator gives it back and clears the current one.
local removed, removedName = facade:removeMediator("main_mediator")
check.eq(removedName, "main_mediator")
check.eq(tolua.type(removed), "Mvc::Interfaces::IMediator")
check.eq(facade:getCurrentSceneMediator(), nil, "no current scene mediator once removed")

-- A deleted scene base refuses calls.
local doomed = GameSceneBase:new()
doomed:delete()
check.fails(function() doomed:getStage() end, ": invalid 'self' in function 'getStage'$")

-- Values of the member-less engine types empty when their objects die, as the engine's own do.
local lone = GameSceneBase:new()
check.truthy(native.initScene(lone))
local ui, background = lone:getUILayer(), lone:getBackground()
step(1) -- the stage nobody runs goes; the scene base lives on by its own reference
check.eq(tolua.isnull(ui), false, "the layer lives with its scene")
lone:delete()
check.eq(tolua.isnull(ui), true, "the layer's value empties when the layer dies")
check.eq(tolua.isnull(background), true, "so does the background's")

-- A scene base owned by Lua goes when its value is collected (its layers with it); one made by
-- new stays.
local function sceneWithLayer(make)
    local made = make()
    check.truthy(native.initScene(made))
    return made:getUILayer(), made
end
local ownedLayer = sceneWithLayer(function() return GameSceneBase() end)
local keptLayer, keptScene = sceneWithLayer(function() return GameSceneBase:new() end)
step(1) -- the stages nobody runs go
collectgarbage()
collectgarbage()
check.eq(tolua.isnull(ownedLayer), true, "collected with its Lua-owned scene")
check.eq(tolua.isnull(keptLayer), false, "a scene made by new is not Lua's")
-- What new made, the script deletes.
keptScene:delete()
check.eq(tolua.isnull(keptLayer), true, "the kept scene's layer goes with it")
