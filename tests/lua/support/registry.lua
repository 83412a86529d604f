-- How many Lua functions the bindings hold by id: entries of the registry's handler table.
local registry = {}

function registry.functionCount()
    local mapping = debug.getregistry()["toluafix_refid_function_mapping"]
    local n = 0
    for _ in pairs(mapping or {}) do
        n = n + 1
    end
    return n
end

return registry
