-- The application's core lives until the process ends: a script that removes it, from the handler of
-- a notification the core is serving or from its own body, hears why, and nothing changes. The
-- facade goes on serving native callers and scripts.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local files = kt.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()
files:addSearchPath(here .. "../fixtures/panels/base/")
files:addSearchPath(here .. "../fixtures/panels/alert/")

appFacade()
local facade = AppFacade:getInstance()
facade:translateSceneByMediator("MainMediator", "GameScene")
step(1)
local firstScene = facade:getCurrentGameScene()
check.truthy(firstScene ~= nil, "the game scene runs")

local refusal = 'Mvc.Patterns.Facade:removeCore: the core "AppMvc" is the application\'s own and lives until the '
                .. "process ends"
local function removeAppCore()
    return check.errorText(function() Mvc.Patterns.Facade:removeCore("AppMvc") end)
end

-- While "show_alert" is served: the box's content function asks. (The box's script, read when the
-- box is first made, defines the function: the box is made first.)
UIOperatorUtils:showScriptAlert("first", EMSG_ALERT, "", "")
step(1)
local heard = {}
local fill = message_box_content
function message_box_content(kind, text)
    heard[#heard + 1] = text .. ": " .. tostring(removeAppCore())
end
UIOperatorUtils:showScriptAlert("served", EMSG_ALERT, "", "")
message_box_content = fill
check.eq(table.concat(heard, "\n"), "served: " .. refusal, "from the alert's content function")

-- From the script's own body, twice: the refusal changed nothing for the second to find.
check.eq(removeAppCore(), refusal, "from the script")
check.eq(removeAppCore(), refusal, "and again")

check.eq(Mvc.Patterns.Facade:hasCore("AppMvc"), true, "the core is still linked")
check.truthy(rawequal(AppFacade:getInstance(), facade), "the same facade")
check.eq(tolua.type(AppFacade:getInstance()), "AppFacade")
for _, name in ipairs({"change_scene", "ui_operator", "net_send", "net_recv"}) do
    check.eq(facade:hasCommand(name), true, "still registered: " .. name)
end
check.eq(facade:hasMediator("alert_mediator"), true)
check.eq(facade:hasProxy("net_data_proxy"), true)

-- A key without a core: nothing there, nothing said.
check.eq(check.errorText(function() Mvc.Patterns.Facade:removeCore("no such core") end), nil)

-- The facade serves on: the box closes through it, and a scene change goes through it.
UIOperatorUtils:doPanelOpCmdByMediator(UIOP_CLOSE, "Alert")
step(1)
check.eq(facade:hasMediator("Alert"), false, "the box closed")
facade:translateSceneByMediator("MainMediator", "GameScene")
step(1)
local scene = facade:getCurrentGameScene()
check.truthy(scene ~= nil and not rawequal(scene, firstScene), "a new game scene")

files:setSearchPaths(savedPaths)
