-- The running game scene that scripts of the game API work on: the application facade, a game
-- scene set up under the main mediator, drawn once. Panel fixtures are found in the folders named.
local check = require "support.check"

local game = {}

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"

-- Returns the facade and the game scene.
function game.start(panelFolders)
    local files = kt.FileUtils:getInstance()
    for _, folder in ipairs(panelFolders) do
        files:addSearchPath(here .. "../../fixtures/panels/" .. folder .. "/", true)
    end
    appFacade()
    local facade = AppFacade:getInstance()
    local scene = GameSceneBase:new()
    check.truthy(native.initScene(scene), "the scene sets up")
    facade:registerMediator(RuntimeMediator:load("MainMediator"):createMediator(scene))
    step(1)
    return facade, scene
end

return game
