-- Entry script of the demo bundle.

-- Every error that escapes a call into Lua ends up here. It writes the message and where it came
-- from, once: main's own failure passes twice (caught below, then rethrown to the host).
local reported
function __G__TRACKBACK__(message)
    if message ~= reported then
        io.stderr:write("LUA ERROR: " .. tostring(message) .. "\n" .. debug.traceback("", 2) .. "\n")
    end
    reported = message
    return message
end

local function main()
end

-- The call that runs this file looked its message handler up before the handler above existed,
-- so main runs under it here; a failure is rethrown so the host sees the script fail.
local ok, message = xpcall(main, __G__TRACKBACK__)
if not ok then
    error(message, 0)
end
