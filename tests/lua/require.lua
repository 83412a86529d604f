-- Modules load through the engine's searcher once per state; a module that fails to load says why.
local check = require "support.check"

check.eq(package.loaded["support.check"], check, "the loaded module is kept")
check.eq(require "support.check", check, "a second require returns the same table")

check.fails(function() require "support.no_such_module" end, "module 'support.no_such_module' not found")
check.eq(package.loaded["support.no_such_module"], nil, "a missing module leaves nothing behind")
