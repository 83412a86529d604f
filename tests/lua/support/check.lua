-- Checks for the Lua test scripts: each raises an error that names the caller's line.
local check = {}

local function fail(what, text)
    error((what and (what .. ": ") or "") .. text, 3)
end

function check.eq(actual, expected, what)
    if actual ~= expected then
        fail(what, string.format("expected %s, got %s", tostring(expected), tostring(actual)))
    end
end

function check.near(actual, expected, what, tolerance)
    tolerance = tolerance or 1e-4
    if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
        fail(what, string.format("expected %s (within %s), got %s", tostring(expected), tostring(tolerance),
                                 tostring(actual)))
    end
end

function check.truthy(value, what)
    if not value then
        fail(what, "expected a true value, got " .. tostring(value))
    end
end

function check.fails(f, pattern, what)
    local ok, message = pcall(f)
    if ok then
        fail(what, "expected an error")
    end
    if pattern and not string.find(tostring(message), pattern) then
        fail(what, "the error '" .. tostring(message) .. "' does not match '" .. pattern .. "'")
    end
end

return check
