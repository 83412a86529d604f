-- Patterns of the UTF-8 module: on ASCII text they agree with the byte-wise string library; on
-- other text they step by characters, report character indices and take Unicode classes.
local check = require "support.check"
local utf8 = require "kite-utf8"

local function pack(...)
    return {n = select("#", ...), ...}
end

local function show(list)
    local parts = {}
    for i = 1, list.n do
        local v = list[i]
        parts[i] = type(v) == "string" and string.format("%q", v) or tostring(v)
    end
    return "(" .. table.concat(parts, ", ") .. ")"
end

local function gmatchAll(lib, s, p)
    local out = {}
    for a, b, c in lib.gmatch(s, p) do
        out[#out + 1] = show(pack(a, b, c))
    end
    return table.concat(out, " ")
end

-- ASCII subjects and patterns: both libraries give the same results. (One ASCII difference is
-- intended: "%w" takes connector punctuation, so it matches "_".)
local asciiFind = {
    {"hello world", "o"},
    {"hello world", "o", 6},
    {"hello world", "l+"},
    {"hello", "^h"},
    {"hello", "^e"},
    {"hello", "o$"},
    {"hello", "l$"},
    {"hello", ""},
    {"hello", "", 6},
    {"hello", "x"},
    {"hello", "l", -2},
    {"hello", "l", -100},
    {"hello", "h", 0},
    {"a.b", ".", 1, true},
    {"a+b", "+", 1, true},
    {"50%d", "%d", 1, true},
    {"a.b", "%."},
    {"key = value", "(%w+)%s*=%s*(%w+)"},
    {"  trim me  ", "^%s*(.-)%s*$"},
    {"f(a(b)c)d", "%b()"},
    {"f(a(b c)d", "%b()"},
    {"THE (quick) fox", "%f[%a]%a+"},
    {"THE (quick) fox", "%f[%l]%a+"},
    {"THE (quick) fox", "%f[%A]", 2},
    {"hello", "()ll()"},
    {"abcabc", "(abc)%1"},
    {"abcabd", "(ab)(c)%1%2"},
    {"a1b22c333", "%d+", 4},
    {"x = [[a]] [[b]]", "%[%[(.-)%]%]"},
    {"aaa", "a-b"},
    {"aaab", "a-b"},
    {"aaab", "a*b"},
    {"aaab", "a+b"},
    {"b", "a+b"},
    {"aaa", "a*"},
    {"", "a*"},
    {"", "^$"},
    {"", ".?"},
    {"abc", "[a-b]+"},
    {"abc", "[^a-b]+"},
    {"a-b", "[a-]+"},
    {"a]b", "[]]"},
    {"a]b", "[^]]+"},
    {"a^b", "[%^]"},
    {"a^b", "a^"},
    {"x%y", "%%"},
    {"tab\there", "%c"},
    {"AbC", "%u%l%u"},
    {"AbC", "%U"},
    {"a,b;c", "%p"},
    {"a,b;c", "%P+"},
    {"0x1F", "%x+", 3},
    {"0x1F", "%X+"},
    {"a b\tc", "%S+%s%S+"},
    {"hello\0world", "%z"},
    {"hello\0world", "o%zw"},
    {"hello\0world", "[%z]"},
    {"foo123", "%a+()"},
    {"aaa", "a?a?a?aaa"},
    {"[abc]", "%[(.*)%]"},
    {"a.b.c", ".-%."},
    {"a.b.c", "(.*)%."},
    {"x", "x?x?"},
    {"ab", "a$b"},
    {"a$", "a$$"},
    {"under_score", "[%w_]+"},
    {"a1 b2", "(%a)(%d)", 2},
    {"one two", "(o)(n)(e)"},
    {"()", "%(%)"},
    {"date 2024-01-31", "(%d+)-(%d+)-(%d+)"},
    {"a.b", "[.]"},
    {"a-z", "[%-]"},
    {"AZaz", "[A-Z]+", 3},
}

for _, c in ipairs(asciiFind) do
    local what = show(pack(unpack(c)))
    check.eq(show(pack(utf8.find(unpack(c)))), show(pack(string.find(unpack(c)))), "find" .. what)
    check.eq(show(pack(utf8.match(c[1], c[2], c[3]))), show(pack(string.match(c[1], c[2], c[3]))), "match" .. what)
end

local asciiGmatch = {
    {"hello world from lua", "%a+"},
    {"k1=v1, k2=v2", "(%w+)=(%w+)"},
    {"abc", ""},
    {"abc", "x*"},
    {"one two", "()%a+()"},
    {"^a^a", "^a"},
    {"a,b,,c", "([^,]*)"},
    {"THE (quick) fox", "%f[%a]%a+"},
    {"", ".*"},
}
for _, c in ipairs(asciiGmatch) do
    check.eq(gmatchAll(utf8, c[1], c[2]), gmatchAll(string, c[1], c[2]), "gmatch" .. show(pack(c[1], c[2])))
end

local asciiGsub = {
    {"hello world", "o", "0"},
    {"hello world", "(%w+)", "<%1>"},
    {"hello world", "%w+", "%0 %0", 1},
    {"hello world", "%w+", "%1"},
    {"abc", "", "-"},
    {"abc", "b*", "-"},
    {"hello", "l", {l = "L"}},
    {"hello", ".", {h = false, e = "E"}},
    {"hello", "l+", function(x) return #x end},
    {"hello", "(h)(e)", function(a, b) return b .. a end},
    {"hello", "%w", function() return nil end},
    {"abc", "^a", "x"},
    {"aaa", "^a", "x"},
    {"aaa", "^", "x"},
    {"abc", "%w", "%%"},
    {"x=1, y=2", "(%w+)=(%w+)", "%2=%1"},
    {"abc", "()", "%1"},
    {"hello", "l", "L", 0},
    {"hello", "l", "L", -1},
    {"abc", "%w", 5},
    {"abc", "$", "!"},
    {"a b c", "%s", "", 1},
}
for _, c in ipairs(asciiGsub) do
    local what = show(pack(c[1], c[2], type(c[3]) == "string" and c[3] or type(c[3]), c[4]))
    check.eq(show(pack(utf8.gsub(unpack(c, 1, 4)))), show(pack(string.gsub(unpack(c, 1, 4)))), "gsub" .. what)
end

-- Broken patterns: both libraries refuse them; the messages are the module's own.
for _, c in ipairs({
    {"find", "x", "%", "malformed pattern (ends with '%')"},
    {"find", "x", "[a", "malformed pattern (missing ']')"},
    {"find", "x", "[a%", "malformed pattern (missing ']')"},
    {"match", "x", "%b(", "malformed pattern (missing arguments to '%b')"},
    {"match", "x", "%fx", "missing '[' after '%f' in pattern"},
    {"match", "x", "%1", "invalid capture index %1"},
    {"match", "x", "(x)%2", "invalid capture index %2"},
    {"match", "xx", "(x%1)", "invalid capture index %1"},
    {"match", "x", "%0", "invalid capture index %0"},
    {"match", "x", "x)", "invalid pattern capture"},
    {"match", "x", "(x", "unfinished capture"},
    {"find", "x", "(x", "unfinished capture"},
    {"match", "x", string.rep("()", 33), "too many captures"},
    {"gsub", "x", "x", "%2", "invalid capture index"},
    {"gsub", "x", "(x)", "%2", "invalid capture index"},
    {"gsub", "x", "x", {x = {}}, "invalid replacement value (a table)"},
    {"gsub", "x", "x", function() return true end, "invalid replacement value (a boolean)"},
    {"gsub", "x", "x", true, "(string/function/table expected)"},
}) do
    local name, expected = c[1], c[#c]
    local args = pack(unpack(c, 2, #c - 1))
    local ok, err = pcall(utf8[name], unpack(args, 1, args.n))
    check.eq(ok, false, name .. show(args) .. " fails")
    check.truthy(string.find(err, expected, 1, true), name .. show(args) .. ": " .. tostring(err))
    check.eq(pcall(string[name], unpack(args, 1, args.n)), false, "string." .. name .. show(args) .. " fails too")
end

-- Replacement escapes are checked (the byte-wise library copies them).
for _, c in ipairs({
    {"%x", "invalid use of '%' in replacement string"},
    {"a%", "invalid use of '%' in replacement string"},
    {"%٣", "invalid capture index"}, -- an Arabic-Indic digit
}) do
    local ok, err = pcall(utf8.gsub, "abc", "b", c[1])
    check.eq(ok, false, c[1])
    check.truthy(string.find(err, c[2], 1, true), c[1] .. ": " .. tostring(err))
end

-- The matcher's depth is bounded: each "a?" that matches nests one call.
check.eq(utf8.match(string.rep("a", 199), string.rep("a?", 199)), string.rep("a", 199), "199 optional elements")
for _, f in ipairs({
    function() return utf8.match(string.rep("a", 200), string.rep("a?", 200)) end,
    function() return utf8.find(string.rep("a", 300), string.rep("a?", 300)) end,
    function() return utf8.gsub(string.rep("a", 300), string.rep("(a)", 1) .. string.rep("a?", 300), "") end,
    function() for _ in utf8.gmatch(string.rep("a", 300), string.rep("a?", 300)) do end end,
    function() return utf8.match(string.rep("a", 100000), string.rep("a?", 100000)) end,
}) do
    check.fails(f, "pattern too complex")
end
check.fails(function() return string.match(string.rep("a", 200), string.rep("a?", 200)) end, "pattern too complex",
            "the byte-wise library has the same bound")
do
    -- Long subjects stay iterative: runs and lazy runs do not nest per character.
    local long = string.rep("ab", 50000)
    check.eq(#utf8.match(long, "^.*b$"), 100000, "a long greedy run")
    check.eq(#utf8.match(long, "[ab]+"), 100000, "a long run of a set")
    check.eq(#utf8.match(long .. "!", ".-!"), 100001, "a long lazy run")
end

-- Beyond ASCII: character indices, whole characters, Unicode classes.
local S = "aé一😀x" -- byte positions 1, 2, 4, 7, 11
local cases = {
    {"find", pack("héllo", "l"), pack(3, 3)},
    {"find", pack("héllo", "é"), pack(2, 2)},
    {"find", pack("héllo", "l+"), pack(3, 4)},
    {"find", pack("héllo", "a", 0), nil},
    {"find", pack("aé一", "a", 0), pack(1, 1)},
    {"find", pack("aé一", "a", -100), pack(1, 1)},
    {"find", pack("aé一", "一", -1), pack(3, 3)},
    {"find", pack("aé一", "", 4), pack(4, 3)},
    {"find", pack("aé一", "", 5), pack(nil)},
    {"find", pack("abc", "", 5), pack(nil)},
    {"find", pack("aé一", "é", 3), pack(nil)},
    {"find", pack(S, "😀x"), pack(4, 5)},
    {"find", pack(S, "[😀]"), pack(4, 4)},
    {"find", pack(S, ".", 4), pack(4, 4)},
    {"find", pack(S, "()一()"), pack(3, 3, 3, 4)},
    {"find", pack("50%d", "%d", 1, true), pack(3, 4)},
    {"find", pack("aé一", "^一", 3), pack(3, 3)},
    {"find", pack("aé一", "^é", 3), pack(nil)},
    -- a plain occurrence inside a character is passed over
    {"find", pack("é\xA9", "\xA9"), pack(2, 2)},
    {"find", pack("é", "\xA9"), pack(nil)},
    {"match", pack("naïve café", "%a+"), pack("naïve")},
    {"match", pack("一", "^.$"), pack("一")},
    {"match", pack("一二", "^.$"), pack(nil)},
    {"match", pack("ДОМ дом", "[А-Я]+"), pack("ДОМ")},
    {"match", pack("ДОМ дом", "[^А-Я ]+"), pack("дом")},
    {"match", pack("x一二三456y", "[%d一-龥]+"), pack("一二三456")},
    {"match", pack("١٢٣ and ３", "%d+"), pack("١٢٣")},
    {"match", pack("３", "%d"), pack("３")},
    {"match", pack("ＦＦ", "%x+"), pack("ＦＦ")},
    {"match", pack("ÀÉàé", "%u+"), pack("ÀÉ")},
    {"match", pack("ÀÉàé", "%l+"), pack("àé")},
    {"match", pack("ÀÉàé", "%U+"), pack("àé")},
    {"match", pack("文。", "%p"), pack("。")},
    {"match", pack("9€", "%p"), pack("€")},
    {"match", pack("a\u{3000}b", "%s"), pack("\u{3000}")},
    {"match", pack("\u{3000}", "%S"), pack(nil)},
    {"match", pack("a\u{85}b", "a%sb"), pack("a\u{85}b")},
    {"match", pack("under_score", "%w+"), pack("under_score")},
    {"match", pack("Ⅻ", "%w"), pack("Ⅻ")},
    {"match", pack(" \u{3000}a1", "%g+"), pack("a1")},
    {"match", pack("é", "%g"), pack("é")},
    {"match", pack(" \u{3000}", "%g"), pack(nil)},
    {"match", pack("e\u{301}", "%g+"), pack("e\u{301}")},
    {"match", pack("a\u{200B}b", "%c"), pack("\u{200B}")},
    {"match", pack("\u{E000}", "%c"), pack("\u{E000}")},
    {"match", pack("ab\0", "%Z+"), pack("ab")},
    {"match", pack("ÀÉ", "%É"), pack("É")},
    {"match", pack("x「a「b」c」y", "%b「」"), pack("「a「b」c」")},
    {"match", pack("一一二", "(.)%1"), pack("一")},
    {"match", pack("一二三四", "(.*)三"), pack("一二")},
    {"match", pack("一二三四", "(.-)三"), pack("一二")},
    {"match", pack("一二三四", "(.+)"), pack("一二三四")},
    {"match", pack("一二三", "一(.?)二"), pack("")},
    -- runs step back over malformed bytes exactly as they were walked forward
    {"match", pack("é\xA9\xA9y", "(.*)\xA9"), pack("é\xA9")},
    {"match", pack("é\xA9\xA9y", "(.-)\xA9"), pack("é")},
    {"match", pack("a\xFFb", "a.b"), pack("a\xFFb")},
    {"match", pack("a\xC3", "^..$"), pack("a\xC3")},
    {"match", pack("ab", "%f[%a]"), pack("")},
    {"gsub", pack("héllo", "l", "L"), pack("héLLo", 2)},
    {"gsub", pack("héllo", "l", "L", 1), pack("héLlo", 1)},
    {"gsub", pack("東京 tokyo", "%f[%w]%w+", "<%0>"), pack("<東京> <tokyo>", 2)},
    {"gsub", pack("aé一", "", "|"), pack("|a|é|一|", 4)},
    {"gsub", pack("abc", "b", "é"), pack("aéc", 1)},
    {"gsub", pack("aé一", "()", "%1"), pack("1a2é3一4", 4)},
    {"gsub", pack("一二", "(.)", {["一"] = "one"}), pack("one二", 2)},
    {"gsub", pack("aé", "()(.)", function(p, c) return c .. p end), pack("a1é2", 2)},
    -- characters copied between matches are re-encoded; the rest after the last match is not
    {"gsub", pack("\xFFab", "b", "B"), pack("\xC3\xBFaB", 1)},
    {"gsub", pack("\xFFab", "^\xFF", "x"), pack("xab", 1)},
    {"gsub", pack("ab\xFF", "a", "A", 1), pack("Ab\xFF", 1)},
}
for _, c in ipairs(cases) do
    local name, args, expected = c[1], c[2], c[3] or pack(nil)
    check.eq(show(pack(utf8[name](unpack(args, 1, args.n)))), show(expected), name .. show(args))
end

-- gmatch: each empty match moves one byte on, so "x*" over é matches at the start, one byte in
-- and at the end.
for _, c in ipairs({
    {"é", "x*", '("", nil, nil) ("", nil, nil) ("", nil, nil)'},
    {"naïve café 東京", "%a+", '("naïve", nil, nil) ("café", nil, nil) ("東京", nil, nil)'},
    {"一=1, 二=2", "(%w+)=(%w+)", '("一", "1", nil) ("二", "2", nil)'},
    {"aé一", "()(.)", '(1, "a", nil) (2, "é", nil) (3, "一", nil)'},
    {"aé一", "^.", ""},
}) do
    check.eq(gmatchAll(utf8, c[1], c[2]), c[3], "gmatch" .. show(pack(c[1], c[2])))
end
