-- The message box's answers and the change through the loading screen, from a script.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local files = kt.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()
files:addSearchPath(here .. "../fixtures/panels/alert/", true)
files:addSearchPath(here .. "../fixtures/panels/loading/")

appFacade()
local facade = AppFacade:getInstance()
facade:translateSceneByMediator("MainMediator", "GameScene")
step(1)
local scene = facade:getCurrentGameScene()
check.truthy(scene, "a game scene")

operations = {}
function gFn_on_operate_panel(op, name) operations[#operations + 1] = op .. ":" .. name end

-- ---- Alert ---------------------------------------------------------------------------------

local box = tolua.cast(RuntimePanel:load("Alert"):createPanel(), "Alert")
check.eq(tolua.type(box), "Alert")
check.eq(alert_calls[#alert_calls], "init BasePanel", "the box's script ran")
-- The box as a node of the engine's API (the panel rows come with the panel operations).
local node = tolua.cast(box, "kt.Node")
tolua.cast(scene:getTipLayer(), "kt.Node"):addChild(node)
node:setVisible(true)

-- Without the mediator "Alert" an answer only hides the box.
box:onOk()
check.eq(node:isVisible(), false, "hidden")
check.eq(#operations, 0, "no panel operation")

-- Held by the mediator "Alert", each answer also has it disabled (operation 6).
facade:registerMediator(RuntimeMediator:load("BaseMediator"):createMediator(box, "Alert"))
for _, answer in ipairs({"onOk", "onCancell", "onClose"}) do
    node:setVisible(true)
    box[answer](box)
    check.eq(node:isVisible(), false, answer .. " hides")
    check.eq(operations[#operations], "6:Alert", answer)
end
check.eq(#operations, 3)

for _, answer in ipairs({"onOk", "onCancell", "onClose"}) do
    check.fails(function() Alert[answer]() end,
        ": error in function '" .. answer .. "'%.\n%s*argument #1 is '%[no object%]'; 'Alert' expected", answer)
    check.fails(function() Alert[answer](kt.Node:create()) end,
        ": error in function '" .. answer .. "'%.\n%s*argument #1 is 'kt.Node'; 'Alert' expected",
        answer .. " on another class")
end

-- ---- the change through the loading screen -----------------------------------------------------

check.fails(function() facade:translateSceneThroughLoading("MainMediator") end,
    ": error in function 'translateSceneThroughLoading'%.", "the scene class is needed")
check.fails(function() AppFacade.translateSceneThroughLoading(nil, "MainMediator", "GameScene") end,
    ": invalid 'self' in function 'translateSceneThroughLoading'$")

facade:translateSceneThroughLoading("MainMediator", "GameScene")
step(1)
-- Leaving the game scene closed the box and deleted its mediator.
check.eq(facade:hasMediator("Alert"), false, "the box's mediator is gone")
check.eq(operations[#operations], "2:", "closed")
local loading = facade:getCurrentSceneMediator()
check.eq(loading:getMediatorName(), "transelate_scene_mediator", "the loading screen first")
check.truthy(loading:getUserData(), "its record")
check.eq(facade:getCurrentSceneMediator():getMediatorName(), "transelate_scene_mediator", "still loading")
-- Three seconds of the loading screen on the frame clock (the timer starts counting at the frame
-- after the one that entered the scene).
step(1)
pause(3100)
step(1)
check.eq(facade:getCurrentSceneMediator():getMediatorName(), "main_mediator", "then the scene it named")
step(1)

files:setSearchPaths(savedPaths)
