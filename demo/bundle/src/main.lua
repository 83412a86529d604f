-- Entry script of the demo bundle. It plays the client's whole flow against the demo backend:
-- the launcher checks the versions and fetches what is missing into update/, reads the saved
-- accounts, connects to the preselected server, checks the role (creating one the first time) and
-- logs in; then it goes through the loading screen to the game scene, which shows a few hundred
-- balls from the demo sheet bouncing around the window in one batch, a spinner stepping through
-- the cached "spin" animation and in the bottom-right corner a badge loaded from a node tree with
-- its timeline, raises a message box, and asks the game server for a broadcast that scrolls across
-- the top.
-- Each step is printed as a "demo:" line.

-- Every error that escapes a call into Lua ends up here. The client writes each one with its
-- traceback to stderr itself, so the handler only hands the message back.
function __G__TRACKBACK__(message)
    return message
end

local BALLS = 300
local SPEED = 240 -- largest speed along an axis, points per second
local STEP = 1 / 60 -- the balls move by a fixed step each frame, so a frame count fixes the picture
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

    -- The banner keeps a margin inside what the window shows, so its top line is never at the edge.
    local origin = director:getVisibleOrigin()
    local visible = director:getVisibleSize()
    local label = kt.Label:createWithSystemFont(banner, "DejaVu Sans", 14)
    label:setAnchorPoint({x = 0, y = 1})
    label:setPosition(origin.x + 8, origin.y + visible.height - 8)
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
        say("game frame " .. frames)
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

-- The game server's broadcast reply: a BSTR, queued for the bar and shown.
local function catchBroadcast(facade)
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
        facade:sendNotification("show_broadcast")
    end)
    NetUtils:sendMessage(BROADCAST, TransMsg:new_local())
end

local function startGame(facade, banner, role)
    local game = tolua.cast(facade:getCurrentGameScene(), "GameScene")
    game:registeScriptFunctionHandler(function(name)
        if name == "NET_EVENT" then return end
        say("game scene event " .. name)
    end)
    buildGame(tolua.cast(game:getUILayer(), "kt.Layer"), banner)
    say("game scene")
    UIOperatorUtils:showScriptAlert("Welcome aboard, " .. role .. ".", EMSG_ALERT, "demo_alert_ok", "demo_alert_cancel")
    catchBroadcast(facade)
end

-- Through the loading screen: the game starts when its scene enters the stage.
local function enterGame(facade, banner, role)
    local started = false
    ScriptHandlerMgr:getInstance():registerScriptHandler(tolua.cast(BexaApp:getInstance(), "kt.Ref"), function(data)
        local event = data:getTag()
        if event == "TranslateSceneOnEnter" then
            say("loading screen")
        elseif event == "GameSceneOnEnter" and not started then
            started = true
            startGame(facade, banner, role)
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

local function main()
    listenForConsole()
    local facade = AppFacade:getInstance()
    facade:translateSceneByMediator("LauncherSceneMediator", "LauncherScene")
    local launcher = tolua.cast(facade:getCurrentGameScene(), "LauncherScene")
    local layer = tolua.cast(launcher:getUILayer(), "kt.Layer")
    local showProgress = buildLauncher(layer)
    local serverId, serverName, version = 0, "", ""
    local downloading = nil
    -- The update's failure while it stands: a headless run has nobody to read it, so leaving the
    -- launcher with one fails the run.
    local updateFailed = nil
    say("launcher")

    local function fail(text)
        say("failed: " .. text)
        showProgress(0, text)
    end

    -- A click or tap after a failed update checks again; one while a check runs is refused.
    local function retry()
        if updateFailed and launcher:retryUpdate() then
            say("retrying the update")
            downloading = nil
            showProgress(0, "Checking for updates")
        end
    end
    local taps = kt.EventListenerTouchOneByOne:create()
    taps:registerScriptHandler(function() return updateFailed ~= nil end, 40)
    taps:registerScriptHandler(retry, 42)
    kt.Director:getInstance():getEventDispatcher():addEventListenerWithSceneGraphPriority(taps, layer)

    -- The login reply: u16 result, then the role (uuid, name, job, sex, server) and a greeting.
    NetUtils:registerNetRecvScriptHandler(LOGIN, function(name, msg)
        if name ~= "NET_EVENT" then return end
        local result = msg:readWord()
        if result ~= 0 then return fail("login refused (" .. result .. ")") end
        msg:readStringByBSTR()
        local role = msg:readStringByBSTR()
        msg:readByte(); msg:readByte(); msg:readDWord()
        say("logged in as " .. role .. ": " .. msg:readStringByBSTR())
        -- Game effects are AAC files named without their extension.
        MusicManage:GetInstance():playEffect("sounds/login")
        say("login sound sounds/login.aac")
        launcher:enterGameSuccess()
        enterGame(facade, role .. " on " .. serverName .. ", version " .. version, role)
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
            else
                showProgress(percent, text ~= "" and text or "Updating")
            end
        elseif name == "LAUNCHER_ERROR" then
            local code, text = msg:readInt(), msg:readStringByBSTR()
            updateFailed = updateFailure(code, text)
            say("failed: " .. updateFailed)
            showProgress(0, updateFailed .. "\nClick to try again.")
        elseif name == "LOADING_SUCCESS" then
            updateFailed = nil
            local ok, patched = pcall(require, "src.patched.version")
            version = ok and patched or launcher:getVersion()
            say("up to date: version " .. launcher:getVersion() .. ", patched script " .. tostring(version))
            showProgress(100, "Up to date")
        elseif name == "DEFAULT_SERVER" then
            local position = msg:readInt()
            serverId = launcher:getGameServerId(position)
            serverName = launcher:getGameServerName(position)
            say("server " .. serverId .. " " .. serverName .. " of " .. launcher:getGameServerNum())
            if not launcher:tryConnectToServer(serverId) then return fail("no connection to " .. serverName) end
            launcher:checkRoleByIMEI(serverId)
        elseif name == "CHECK_ROLE_SUCCESS" then
            local empty, result = msg:readByte(), msg:readByte()
            if result == 0 and empty == 0 then
                say("role found")
                launcher:requestLogin(0)
            elseif result == 1 then
                say("no role yet")
                launcher:requestCreateRole(serverId, ROLE_NAME, 1, 0)
            else
                fail("role check refused (" .. result .. ")")
            end
        elseif name == "CREATE_ROLE_SUCCESS" then
            local result = msg:readWord()
            if result ~= 0 then return fail("role not created (" .. result .. ")") end
            say("role created")
            launcher:setRegistedInfoData(ROLE_NAME, 1, 0)
            launcher:requestLogin(0)
        elseif name ~= "NET_EVENT" then
            say("launcher event " .. name)
            if name == "LAUNCHER_SCENE_ON_EXIT" and updateFailed then
                error("the update failed: " .. updateFailed, 0)
            end
        end
    end)
end

-- main runs under the handler above; a failure is rethrown so the host sees the script fail.
local ok, message = xpcall(main, __G__TRACKBACK__)
if not ok then
    error(message, 0)
end
