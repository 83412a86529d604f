-- The frame-rate bundle: 10,000 sprites of one 32 x 32 texture spread over the window, the same places
-- as the engine's frame benchmarks. KITE_BENCH_MODE=moving moves every sprite from this script each
-- frame, static leaves them; after KITE_BENCH_FRAMES frames (default 300) it prints one line:
--   bench <mode>: <n> frames, <fps> fps, frame p05 <ms> p50 <ms> p95 <ms> max <ms>, script <ms> per frame
-- Run it as scripts/bench.sh --bundle does.

function __G__TRACKBACK__(message)
    io.stderr:write("LUA ERROR: " .. tostring(message) .. "\n" .. debug.traceback("", 2) .. "\n")
    return message
end

local socket = require("socket")

local COUNT = 10000
local WARMUP = 10
local mode = os.getenv("KITE_BENCH_MODE") or "moving"
local frames = tonumber(os.getenv("KITE_BENCH_FRAMES") or "") or 300
assert(mode == "moving" or mode == "static", "KITE_BENCH_MODE is moving or static, not " .. mode)

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
local texture = director:getTextureCache():addImage("res/square.png")
assert(texture, "res/square.png cannot be read")

local sprites, xs, ys = {}, {}, {}
for i = 0, COUNT - 1 do
    local sprite = kt.Sprite:createWithTexture(texture)
    local x, y = 16 + i * 7919 % 928, 16 + i * 104729 % 608
    sprite:setPosition(x, y)
    scene:addChild(sprite)
    sprites[i + 1], xs[i + 1], ys[i + 1] = sprite, x, y
end

local seen, last, scriptTime = 0, nil, 0
local times = {}
local step = 0
director:getScheduler():scheduleScriptFunc(function()
    local now = socket.gettime()
    seen = seen + 1
    if last and seen > WARMUP then
        times[#times + 1] = now - last
    end
    last = now
    if mode == "moving" then
        step = step + 1
        local dx = step % 10 == 0 and -9 or 1
        for i = 1, COUNT do
            local x = xs[i] + dx
            xs[i] = x
            sprites[i]:setPosition(x, ys[i])
        end
        scriptTime = scriptTime + (socket.gettime() - now)
    end
    if #times == frames then
        local total = 0
        for _, t in ipairs(times) do total = total + t end
        table.sort(times)
        local function at(q) return times[math.min(#times, math.floor(q * #times) + 1)] * 1000 end
        io.stdout:write(string.format("bench %s: %d frames, %.1f fps, frame p05 %.1f p50 %.1f p95 %.1f max %.1f ms, script %.2f ms per frame",
            mode, #times, #times / total, at(0.05), at(0.5), at(0.95), times[#times] * 1000,
            scriptTime / (seen - 1) * 1000) .. "\n")
        io.stdout:flush()
        director:endToLua()
    end
end, 0, false)

director:runWithScene(scene)
