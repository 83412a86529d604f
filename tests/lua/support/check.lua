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

-- The text of an error without the position Lua puts in front of it.
function check.errorText(f, ...)
    local ok, message = pcall(f, ...)
    if ok then
        return nil
    end
    return (tostring(message):gsub('^%[string "[^"]*"%]:%d+: ', ""))
end

-- Each case is {function, exact error text}.
function check.errorTexts(cases, what)
    for i, case in ipairs(cases) do
        local text = check.errorText(case[1])
        if text ~= case[2] then
            fail(what, string.format("case %d: expected %q, got %q", i, case[2], tostring(text)))
        end
    end
end

return check
