-- Entry script of the demo bundle. It plays the client's whole flow against the demo backend:
-- the launcher checks the versions and fetches what is missing into update/, reads the saved
-- accounts, connects to the preselected server, checks the role (creating one the first time) and
-- logs in; then it goes through the loading screen to the game scene, which shows a few hundred
-- balls from the demo sheet bouncing around the window in one batch, a spinner stepping through
-- the cached "spin" animation and in the bottom-right corner a badge loaded from a node tree with
-- its timeline, raises a message box, and asks the game server for a broadcast that scrolls across
-- the top.
-- Each step is printed as a "demo:" line (and each game frame when KITE_DEMO_FRAMES=1). A failure (the update, the game server's connection) shows a sentence and a click
-- tries again; a run that ends with one standing stops with that sentence, as an error raised on
-- purpose, so a headless run fails naming it.

-- Every error that escapes a call into Lua ends up here. The client writes each one to stderr
-- itself (a fault with its traceback), so the handler only hands the message back.
function __G__TRACKBACK__(message)
    return message
end

-- The client raises this when the run ends, however it ends, while scripts still run.
local RUN_END_EVENT = "kite_run_end"

local BALLS = 300
local SPEED = 240 -- largest speed along an axis, points per second
local STEP = 1 / 60 -- the balls move by a fixed step each frame, so a frame count fixes the picture
-- A "demo: game frame N" line per frame (60 a second) only when asked: tests count frames by them.
local FRAME_LINES = os.getenv("KITE_DEMO_FRAMES") == "1"
local ROLE_NAME = "Pilot"
local LOGIN = 11
local BROADCAST = 12

local function say(text)
    io.stdout:write("demo: " .. text .. "\n")
    io.stdout:flush()
end

-- A fixed walk (a 32-bit linear congruential generator) so every run starts from the same picture.
local seed = 12345
local function nextRandom()
    -- seed * 1103515245 + 12345 modulo 2^32, in two halves so no product passes 2^53.
    local low, high = seed % 65536, math.floor(seed / 65536)
    local a = 1103515245
    seed = (low * a + (high * a % 65536) * 65536 + 12345) % 4294967296
    return math.floor(seed / 256) % 65536 / 65535
end

-- The balls and the spinner, drawn into the given layer.
local function buildGame(parent, banner)
    local director = kt.Director:getInstance()
    local size = director:getWinSize()
    local animations = kt.AnimationCache:getInstance()
    animations:addAnimations("sprites/anims.plist")
    local first = kt.SpriteFrameCache:getInstance():getSpriteFrame("ball-0")
    local spin = animations:getAnimation("spin")
    assert(first and spin, "the demo sheet or its animations cannot be read")

    parent:addChild(kt.LayerColor:create({r = 20, g = 31, b = 51, a = 255}, size.width, size.height))
    local batch = kt.SpriteBatchNode:createWithTexture(first:getTexture(), BALLS)
    parent:addChild(batch)

    local balls = {}
    for i = 0, BALLS - 1 do
        local sprite = kt.Sprite:createWithSpriteFrameName("ball-" .. (i % 4))
        local x, y = nextRandom() * size.width, nextRandom() * size.height
        sprite:setPosition(x, y)
        batch:addChild(sprite)
        balls[#balls + 1] = {sprite = sprite, x = x, y = y, vx = (nextRandom() - 0.5) * SPEED,
                             vy = (nextRandom() - 0.5) * SPEED}
    end

    local spinner = kt.Sprite:createWithSpriteFrameName("spin-0")
    spinner:setScale(3)
    spinner:setPosition(size.width / 2, size.height / 2)
    parent:addChild(spinner, 1)

    -- The banner stands in the bottom-left corner, clear of the broadcast bar along the top and of
    -- the badge on the right, on a dark plate so the balls passing under it do not hide the text.
    local origin = director:getVisibleOrigin()
    local visible = director:getVisibleSize()
    local label = kt.Label:createWithSystemFont(banner, "DejaVu Sans", 14)
    local text = label:getContentSize()
    local plate = kt.LayerColor:create({r = 0, g = 0, b = 0, a = 160}, text.width + 8, text.height + 4)
    plate:setPosition(origin.x + 4, origin.y + 6)
    parent:addChild(plate, 2)
    label:setAnchorPoint({x = 0, y = 0})
    label:setPosition(origin.x + 8, origin.y + 8)
    parent:addChild(label, 2)

    -- The badge (ui/badge.csb, from tools/make_demo_badge.py) in the bottom-right corner. Its
    -- timeline loops one frame per game frame, as the spinner does, so a frame count fixes the
    -- picture. The game goes on without it.
    local badge = kt.StudioLoader:createNode("ui/badge.csb")
    local badgeTimeline = badge and kt.StudioLoader:createTimeline("ui/badge.csb")
    if badge then
        badge:setPosition(origin.x + visible.width - 8 - 48, origin.y + 8)
        parent:addChild(badge, 3)
    end
    if badgeTimeline then
        badge:runAction(badgeTimeline)
        badgeTimeline:gotoFrameAndPause(0)
    end

    local spinFrames = #spin:getFrames()
    local frames = 0
    local function update()
        -- The first frame shows the starting places.
        if frames > 0 then
            for _, ball in ipairs(balls) do
                local x, y = ball.x + ball.vx * STEP, ball.y + ball.vy * STEP
                if x < 0 or x > size.width then ball.vx = -ball.vx end
                if y < 0 or y > size.height then ball.vy = -ball.vy end
                ball.x, ball.y = x, y
                ball.sprite:setPosition(x, y)
            end
        end
        spinner:setDisplayFrameWithAnimationName("spin", math.floor(frames / 6) % spinFrames)
        if badgeTimeline then
            badgeTimeline:gotoFrameAndPause(frames % badgeTimeline:getDuration())
        end
        if FRAME_LINES then say("game frame " .. frames) end
        frames = frames + 1
    end
    director:getScheduler():scheduleScriptFunc(update, 0, false)
end

-- The launcher's screen: the update's progress as a bar and a line of text.
local function buildLauncher(parent)
    local size = kt.Director:getInstance():getWinSize()
    parent:addChild(kt.LayerColor:create({r = 40, g = 24, b = 60, a = 255}, size.width, size.height))
    local track = kt.LayerColor:create({r = 70, g = 60, b = 90, a = 255}, size.width - 40, 12)
    track:setPosition(20, size.height / 2 - 6)
    parent:addChild(track)
    -- The bar's picture is cropped to the percent and stretched over the track.
    local bar = ktui.LoadingBar:create("sprites/bar.png", 0)
    bar:ignoreContentAdaptWithSize(false)
    bar:setContentSize({width = size.width - 40, height = 12})
    bar:setAnchorPoint({x = 0, y = 0})
    bar:setPosition(20, size.height / 2 - 6)
    parent:addChild(bar)
    local label = ktui.Text:create("Checking for updates", "DejaVu Sans", 14)
    -- A failure's sentence can be wider than the window: it wraps, centred, in a box of two lines
    -- above the bar, its last line on the box's floor.
    label:ignoreContentAdaptWithSize(false)
    label:setContentSize({width = size.width - 40, height = 36})
    label:setTextHorizontalAlignment(1)
    label:setTextVerticalAlignment(2)
    label:setAnchorPoint({x = 0.5, y = 0})
    label:setPosition(size.width / 2, size.height / 2 + 16)
    parent:addChild(label)
    return function(percent, text)
        bar:setPercent(percent)
        label:setString(text)
    end
end

-- What went wrong, in a sentence, from the updater's error code and text.
local NETWORK, UNCOMPRESS, CREATE_FILE = 1, 3, 0
local NETWORK_SENTENCES = {
    ["1"] = "The update server cannot be reached: the server list did not download.",
    ["2"] = "The update server's version file did not download.",
    ["3"] = "A downloaded patch is damaged: its checksum does not match.",
    ["4"] = "The update server offers an older version than it did before.",
    -- Plain http from another host: nothing was fetched or installed.
    ["5"] = "The update was refused: the update server is not on a secure connection (https).",
}
local function updateFailure(code, text)
    if code == NETWORK then
        return NETWORK_SENTENCES[text] or ("The patch " .. text .. " did not download.")
    elseif code == UNCOMPRESS then
        return "The patch " .. text .. " cannot be unpacked."
    elseif code == CREATE_FILE then
        return "The patch cannot be saved to " .. text .. "."
    end
    return "The update failed (" .. code .. " " .. text .. ")."
end

-- The message box's answers.
function demo_alert_ok()
    say("message box answered OK")
end
function demo_alert_cancel()
    say("message box answered Cancel")
end

-- The game server's broadcast reply: a BSTR, queued for the bar and shown. It completes the flow.
local function catchBroadcast(facade, flow)
    NetUtils:registerNetRecvScriptHandler(BROADCAST, function(name, msg)
        if name ~= "NET_EVENT" then return end
        local length = msg:readWord()
        local body = ProtocolUtils:new()
        body:setTag("/bc_demo")
        body:setData(msg:remainData())
        body.uLen = length
        body.errCode = 0
        facade:sendNotification("catch_broadcast", body)
        body:delete()
        say("broadcast queued: " .. msg:readStringByLength(length))
        flow.doing = nil
        facade:sendNotification("show_broadcast")
    end)
end

local function askForBroadcast()
    NetUtils:sendMessage(BROADCAST, TransMsg:new_local())
end

-- A line across the game's lower half for what went wrong; a click on it tries again.
local function buildNotice(parent)
    local size = kt.Director:getInstance():getWinSize()
    local band = kt.LayerColor:create({r = 120, g = 20, b = 30, a = 230}, size.width, 48)
    band:setPosition(0, size.height / 4 - 24)
    band:setVisible(false)
    parent:addChild(band, 4)
    local label = ktui.Text:create("", "DejaVu Sans", 14)
    label:ignoreContentAdaptWithSize(false)
    label:setContentSize({width = size.width - 20, height = 40})
    label:setTextHorizontalAlignment(1)
    label:setTextVerticalAlignment(1)
    label:setPosition(size.width / 2, 24)
    band:addChild(label)
    return function(text)
        band:setVisible(text ~= nil)
        label:setString(text or "")
    end
end

local function startGame(facade, banner, role, flow)
    local game = tolua.cast(facade:getCurrentGameScene(), "GameScene")
    game:registeScriptFunctionHandler(function(name, msg)
        if name == "NET_EVENT" then
            flow.connectionEvent(msg)
            return
        end
        say("game scene event " .. name)
    end)
    local layer = tolua.cast(game:getUILayer(), "kt.Layer")
    buildGame(layer, banner)
    flow.showNotice = buildNotice(layer)
    -- In the game a retry connects again, logs the role in again and asks for the broadcast anew.
    flow.reconnect = function()
        if not game:tryConnectServer() then return false end
        flow.doing = "the login"
        game:relogin()
        return true
    end
    say("game scene")
    UIOperatorUtils:showScriptAlert("Welcome aboard, " .. role .. ".", EMSG_ALERT, "demo_alert_ok", "demo_alert_cancel")
    catchBroadcast(facade, flow)
    askForBroadcast()
end

-- The loading screen, with a word on it: the armature alone reads as nothing.
local function labelLoading(facade)
    local scene = facade:getCurrentGameScene()
    local layer = scene and tolua.cast(scene:getUILayer(), "kt.Layer")
    if not layer then return end
    local size = kt.Director:getInstance():getWinSize()
    local label = kt.Label:createWithSystemFont("Loading the game", "DejaVu Sans", 18)
    label:setPosition(size.width / 2, size.height / 2)
    layer:addChild(label)
end

-- Through the loading screen: the game starts when its scene enters the stage.
local function enterGame(facade, banner, role, flow)
    local started = false
    ScriptHandlerMgr:getInstance():registerScriptHandler(tolua.cast(BexaApp:getInstance(), "kt.Ref"), function(data)
        local event = data:getTag()
        if event == "TranslateSceneOnEnter" then
            say("loading screen")
            labelLoading(facade)
        elseif event == "GameSceneOnEnter" and not started then
            started = true
            flow.inGame = true
            startGame(facade, banner, role, flow)
        end
    end, 2)
    facade:translateSceneThroughLoading("MainMediator", "GameScene")
end

-- A test drives the demo through the debug console on the port it names.
local function listenForConsole()
    local port = tonumber(os.getenv("KITE_DEMO_CONSOLE_PORT") or "")
    if port and kt.Director:getInstance():getConsole():listenOnTCP(port) then
        say("debug console on port " .. port)
    end
end

-- What a lost game connection means where it happened.
local CONNECTION_SENTENCES = {
    [2] = "The game server did not answer the connection in time",
    [3] = "The game server closed the connection",
    [4] = "The connection to the game server failed",
}

local function main()
    listenForConsole()
    local facade = AppFacade:getInstance()
    facade:translateSceneByMediator("LauncherSceneMediator", "LauncherScene")
    local launcher = tolua.cast(facade:getCurrentGameScene(), "LauncherScene")
    local layer = tolua.cast(launcher:getUILayer(), "kt.Layer")
    local showProgress = buildLauncher(layer)
    local serverId, serverName, version = 0, "", ""
    local downloading = nil
    -- How far the flow came (`doing` is nil once it completed) and the failure standing (its sentence
    -- and how to try again). A run that ends with a failure standing stops with its sentence: a
    -- headless run has nobody to click.
    local flow = {inGame = false, doing = "the role check", failure = nil, ended = false}
    say("launcher")

    local function showFailure(text)
        if flow.inGame then
            flow.showNotice(text .. " Click to try again.")
        else
            showProgress(0, text .. "\nClick to try again.")
        end
    end
    -- An update failure (`update`) is tried again by a fresh update check rather than by `retry`.
    local function fail(text, retry, update)
        flow.failure = {text = text, retry = retry, update = update}
        say("failed: " .. text)
        showFailure(text)
    end

    -- The game server's part, from the role check on: a retry connects again and starts over.
    local function reconnect()
        if flow.inGame then return flow.reconnect() end
        if not launcher:tryConnectToServer(serverId) then return false end
        flow.doing = "the role check"
        launcher:checkRoleByIMEI(serverId)
        return true
    end
    local function failOnServer(text)
        fail(text, function()
            say("connecting again")
            if not reconnect() then fail("There is no connection to " .. serverName .. ".", flow.failure.retry) end
        end)
    end
    flow.connectionEvent = function(msg)
        local kind = msg:readByte()
        local sentence = CONNECTION_SENTENCES[kind]
        -- One sentence per loss: what follows the first failure says nothing new.
        if not sentence or flow.ended or flow.failure then return end
        failOnServer(sentence .. (flow.doing and " during " .. flow.doing .. "." or " after the flow completed."))
    end

    -- A click or tap while a failure stands tries again; one while an update check runs is refused.
    -- It is heard before the scenes' own listeners (a message box takes every touch), across scenes.
    local function retry()
        local failure = flow.failure
        if not failure then return end
        if failure.update then
            if not launcher:retryUpdate() then return end
            say("retrying the update")
            downloading = nil
            showProgress(0, "Checking for updates")
            flow.failure = nil
        else
            flow.failure = nil
            if flow.inGame then flow.showNotice(nil) else showProgress(100, "Connecting to " .. serverName) end
            failure.retry()
        end
    end
    local taps = kt.EventListenerTouchOneByOne:create()
    taps:registerScriptHandler(function() return flow.failure ~= nil end, 40)
    taps:registerScriptHandler(retry, 42)
    kt.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(taps, -1)

    -- The end of the run: a failure that stands is the run's outcome.
    local ending = kt.EventListenerCustom:create(RUN_END_EVENT, function()
        if flow.ended then return end
        flow.ended = true
        if flow.failure then
            local prefix = flow.failure.update and "the update failed: " or ""
            error({message = prefix .. flow.failure.text}, 0)
        end
    end)
    kt.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(ending, 1)

    -- The login reply: u16 result, then the role (uuid, name, job, sex, server) and a greeting.
    NetUtils:registerNetRecvScriptHandler(LOGIN, function(name, msg)
        if name ~= "NET_EVENT" then return end
        local result = msg:readWord()
        if result ~= 0 then return failOnServer("The game server refused the login (" .. result .. ").") end
        msg:readStringByBSTR()
        local role = msg:readStringByBSTR()
        msg:readByte(); msg:readByte(); msg:readDWord()
        say("logged in as " .. role .. ": " .. msg:readStringByBSTR())
        if flow.inGame then
            -- Logged in again after a lost connection: the broadcast is asked for anew.
            flow.doing = "the broadcast"
            askForBroadcast()
            return
        end
        -- Game effects are AAC files named without their extension.
        MusicManage:GetInstance():playEffect("sounds/login")
        say("login sound sounds/login.aac")
        launcher:enterGameSuccess()
        flow.doing = "the broadcast"
        enterGame(facade, role .. " on " .. serverName .. ", version " .. version, role, flow)
    end)

    launcher:registeScriptFunctionHandler(function(name, msg)
        if name == "LAUNCHER_PROGRESS" then
            local percent, text = msg:readInt(), msg:readStringByBSTR()
            -- A download reports "<archive>|<version>".
            local patchVersion = text:match("|(.+)$")
            if patchVersion then
                if patchVersion ~= downloading then
                    downloading = patchVersion
                    say("downloading version " .. patchVersion)
                end
                showProgress(percent, "Downloading version " .. patchVersion .. ": " .. percent .. "%")
            elseif not flow.failure then
                -- A check that waits names its attempt: "Checking for updates (attempt 3 of 10)".
                if text:match("^Checking for updates %(attempt") then
                    say(text:sub(1, 1):lower() .. text:sub(2))
                end
                showProgress(percent, text ~= "" and text or "Updating")
            end
        elseif name == "LAUNCHER_ERROR" then
            local code, text = msg:readInt(), msg:readStringByBSTR()
            fail(updateFailure(code, text), nil, true)
        elseif name == "LOADING_SUCCESS" then
            flow.failure = nil
            local ok, patched = pcall(require, "src.patched.version")
            version = ok and patched or launcher:getVersion()
            say("up to date: version " .. launcher:getVersion() .. ", patched script " .. tostring(version))
            showProgress(100, "Up to date")
        elseif name == "DEFAULT_SERVER" then
            local position = msg:readInt()
            serverId = launcher:getGameServerId(position)
            serverName = launcher:getGameServerName(position)
            say("server " .. serverId .. " " .. serverName .. " of " .. launcher:getGameServerNum())
            if not reconnect() then
                return failOnServer("There is no connection to " .. serverName .. ".")
            end
        elseif name == "CHECK_ROLE_SUCCESS" then
            local empty, result = msg:readByte(), msg:readByte()
            if result == 0 and empty == 0 then
                say("role found")
                flow.doing = "the login"
                launcher:requestLogin(0)
            elseif result == 1 then
                say("no role yet")
                flow.doing = "the role creation"
                launcher:requestCreateRole(serverId, ROLE_NAME, 1, 0)
            else
                failOnServer("The game server refused the role check (" .. result .. ").")
            end
        elseif name == "CREATE_ROLE_SUCCESS" then
            local result = msg:readWord()
            if result ~= 0 then return failOnServer("The game server did not create the role (" .. result .. ").") end
            say("role created")
            launcher:setRegistedInfoData(ROLE_NAME, 1, 0)
            flow.doing = "the login"
            launcher:requestLogin(0)
        elseif name == "NET_EVENT" then
            flow.connectionEvent(msg)
        else
            say("launcher event " .. name)
        end
    end)
end

main()
