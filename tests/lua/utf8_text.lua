-- The UTF-8 module's text functions: positions and lengths in characters, case mapping, widths,
-- escapes. Malformed bytes count as one character of their byte value and nothing reads past the
-- end of a string.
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

-- Each case: function name, its arguments, the results it must give (all of them, in order).
local function runCases(cases)
    for _, c in ipairs(cases) do
        local name, args, expected = c[1], c[2], c[3]
        local actual = pack(utf8[name](unpack(args, 1, args.n)))
        check.eq(show(actual), show(expected), name .. show(args))
    end
end

-- Each case: function name, arguments, the plain text of the error it must raise; an argument
-- error also names the argument ("#2") before its text.
local function runErrors(cases)
    for _, c in ipairs(cases) do
        local name, args = c[1], c[2]
        local ok, err = pcall(utf8[name], unpack(args, 1, args.n))
        err = tostring(err)
        check.eq(ok, false, name .. show(args) .. " fails")
        local pieces = c[4] and {"bad argument " .. c[3] .. " ", c[4]} or {c[3]}
        for _, piece in ipairs(pieces) do
            check.truthy(string.find(err, piece, 1, true), name .. show(args) .. ": '" .. err .. "' names '" .. piece .. "'")
        end
    end
end

local none = pack()
-- 1, 2, 3 and 4 bytes: "a" at byte 1, U+00E9 at 2, U+4E00 at 4, U+1F600 at 7; 10 bytes.
local S = "aé一😀"
local E9A = "\xC3\xA9A" -- é then A

-- The module as the client opens it.
check.eq(_G["kite-utf8"], utf8, "the module is the global of its name")
check.eq(package.loaded["kite-utf8"], utf8, "and the loaded module")
for _, name in ipairs({"offset", "codes", "codepoint", "len", "sub", "reverse", "lower", "upper", "title", "fold",
                       "byte", "char", "escape", "insert", "remove", "charpos", "next", "width", "widthindex",
                       "ncasecmp", "find", "gmatch", "gsub", "match"}) do
    check.eq(type(utf8[name]), "function", name)
end
check.eq(utf8.charpattern, "[%z\x01-\x7F\xC2-\xF4][\x80-\xBF]*", "charpattern")
for _, c in ipairs({{S, "a|é|一|😀"}, {"a\0b", "a|\0|b"}, {"", ""}}) do
    local pieces = {}
    for piece in string.gmatch(c[1], utf8.charpattern) do
        pieces[#pieces + 1] = piece
    end
    check.eq(table.concat(pieces, "|"), c[2], "charpattern cuts characters for the byte-wise library")
end

runCases({
    -- len: byte positions, nothing when out of range, a truncated sequence counts byte by byte
    {"len", pack(E9A), pack(2)},
    {"len", pack(S), pack(4)},
    {"len", pack(""), pack(0)},
    {"len", pack("\xFF"), pack(1)},
    {"len", pack("a\xE4\xB8"), pack(3)},
    {"len", pack("\xF0\x9F\x98"), pack(3)},
    {"len", pack("\x80\xBF"), pack(2)},
    {"len", pack(S, 2), pack(3)},
    {"len", pack(S, 3), pack(3)}, -- starts on é's continuation byte
    {"len", pack(S, -4), pack(1)},
    {"len", pack(S, 1, 2), pack(2)}, -- é cut by the end: its lead byte alone
    {"len", pack(S, 1, 3), pack(2)},
    {"len", pack(S, 1, -5), pack(3)},
    {"len", pack(S, 1, 11), pack(4)},
    {"len", pack(S, 11), pack(0)},
    {"len", pack(S, 0), none},
    {"len", pack(S, 12), none},
    {"len", pack(S, 1, 12), none},
    {"len", pack(S, -100), none},
    {"len", pack(S, 5, 4), pack(0)},

    -- sub, byte, remove: character indices
    {"sub", pack(E9A, 2), pack("A")},
    {"sub", pack(S, 2), pack("é一😀")},
    {"sub", pack(S, 2, 3), pack("é一")},
    {"sub", pack(S, -2), pack("一😀")},
    {"sub", pack(S, -2, -2), pack("一")},
    {"sub", pack(S, -1), pack("😀")},
    {"sub", pack(S, 0), pack(S)},
    {"sub", pack(S, 1), pack(S)},
    {"sub", pack(S, -10), pack(S)},
    {"sub", pack(S, 1, 100), pack(S)},
    {"sub", pack(S, 1, -4), pack("a")},
    {"sub", pack(S, 1, -5), pack("")},
    {"sub", pack(S, 3, 2), pack("")},
    {"sub", pack(S, 5), pack("")},
    {"sub", pack(S, 2, 0), pack("")},
    {"sub", pack("a\xFFb", 2, 2), pack("\xFF")},
    {"byte", pack(E9A, 1), pack(233)},
    {"byte", pack(S), pack(97)},
    {"byte", pack(S, 2, 3), pack(0xE9, 0x4E00)},
    {"byte", pack(S, -1), pack(0x1F600)},
    {"byte", pack(S, 1, -1), pack(97, 0xE9, 0x4E00, 0x1F600)},
    {"byte", pack(S, 5), none},
    {"byte", pack(S, 3, 2), none},
    {"byte", pack("\xC3", 1), pack(0xC3)},
    {"remove", pack(S, 2), pack("a")},
    {"remove", pack(S, 2, 3), pack("a😀")},
    {"remove", pack(S, -1), pack("aé一")},
    {"remove", pack(S, 1, -1), pack("")},
    {"remove", pack(S, 2, 1), pack(S)},
    {"remove", pack(S, 5), pack(S)},

    -- codepoint: byte positions
    {"codepoint", pack(E9A, 1, 3), pack(233, 65)},
    {"codepoint", pack(E9A, 2), pack(169)}, -- a continuation byte stands for itself
    {"codepoint", pack(S), pack(97)},
    {"codepoint", pack(S, 1, -1), pack(97, 0xE9, 0x4E00, 0x1F600)},
    {"codepoint", pack(S, -4), pack(0x1F600)},
    {"codepoint", pack(S, 4, 4), pack(0x4E00)}, -- a character starting in the range is whole
    {"codepoint", pack(S, 2, 1), none},
    {"codepoint", pack("\xF0\x90\x80\x80"), pack(65536)},
    {"codepoint", pack("\xE4\xB8"), pack(0xE4)},
    {"codepoint", pack("\xE4\xB8", 1, 2), pack(0xE4, 0xB8)},
    -- overlong forms and surrogates decode as written
    {"codepoint", pack("\xC0\x80"), pack(0)},
    {"codepoint", pack("\xED\xA0\x80"), pack(0xD800)},
    {"codepoint", pack("\xF8\x88\x80\x80\x80"), pack(0x200000)},

    -- charpos, offset, next: (byte position, code point) of where a move lands
    {"charpos", pack(S), pack(1, 97)},
    {"charpos", pack(S, 0), pack(1, 97)},
    {"charpos", pack(S, 3), pack(4, 0x4E00)},
    {"charpos", pack(S, 4), pack(7, 0x1F600)},
    {"charpos", pack(S, 5), none},
    {"charpos", pack(S, -1), pack(7, 0x1F600)},
    {"charpos", pack(S, -4), pack(1, 97)},
    {"charpos", pack(S, -5), none},
    {"charpos", pack(S, 2, 1), pack(4, 0x4E00)},
    {"charpos", pack(S, 4, -1), pack(2, 0xE9)},
    {"charpos", pack(S, 7, 1), none},
    {"charpos", pack(S, 1, -1), none},
    {"charpos", pack(S, -1, 0), pack(10, 0x80)}, -- byte 10 is 😀's last byte
    {"charpos", pack(S, -100, 0), pack(1, 97)},
    {"charpos", pack(S, 100, 0), none},
    {"charpos", pack(S, 100, -1), pack(7, 0x1F600)}, -- past the end, a backward move starts at the end
    {"charpos", pack("", 1), none},
    {"charpos", pack("", -1), none},
    {"offset", pack(S), pack(1, 97)},
    {"offset", pack(S, 2), pack(4, 0x4E00)},
    {"offset", pack(S, 1, 4), pack(7, 0x1F600)},
    {"offset", pack(S, -1, 11), pack(7, 0x1F600)},
    {"offset", pack(S, nil, 3), pack(4, 0x4E00)},
    {"next", pack(S), pack(1, 97)},
    {"next", pack(S, 1), pack(2, 0xE9)},
    {"next", pack(S, 2), pack(4, 0x4E00)},
    {"next", pack(S, 7), none},
    {"next", pack(S, 0, 1), pack(2, 0xE9)},
    {"next", pack(S, 2, 2), pack(7, 0x1F600)},
    {"next", pack(S, -1), none},
    {"next", pack(""), none},

    -- reverse: characters swap, the bytes of each keep their order
    {"reverse", pack(S), pack("😀一éa")},
    {"reverse", pack("ab\xFFc"), pack("c\xFFba")},
    {"reverse", pack(""), pack("")},

    -- case mapping of strings and of code points, re-encoding every character
    {"lower", pack("ÀÉÎ ABC Ω"), pack("àéî abc ω")},
    {"upper", pack("àéî abc ω straße"), pack("ÀÉÎ ABC Ω STRAßE")},
    {"lower", pack("\xFF"), pack("\xC3\xBF")},
    {"upper", pack("\xFF"), pack("\xC5\xB8")},
    {"lower", pack(0x41), pack(0x61)},
    {"lower", pack(0x12E), pack(0x12F)},
    {"lower", pack(0x12F), pack(0x12F)},
    {"lower", pack(0x130), pack(0x69)},
    {"lower", pack(0x2CF2), pack(0x2CF3)},
    {"lower", pack(0xA640), pack(0xA641)},
    {"lower", pack(0x5000), pack(0x5000)},
    {"lower", pack(-1), pack(4294967295)},
    {"upper", pack(0xB5), pack(0x39C)},
    {"upper", pack(0x1C6), pack(0x1C4)},
    {"upper", pack(0x1C5), pack(0x1C4)},
    {"title", pack(0x1C4), pack(0x1C5)},
    {"title", pack(0x1C5), pack(0x1C5)},
    {"title", pack(0x1C6), pack(0x1C5)},
    {"title", pack("ǆemal"), pack("ǅEMAL")},
    {"lower", pack(0x1C5), pack(0x1C6)},
    {"fold", pack(0xB5), pack(0x3BC)},
    {"fold", pack(0x17F), pack(0x73)},
    {"fold", pack("ΣΑΣ ς K"), pack("σασ σ k")},

    -- char: integers modulo 2^32, the long forms above U+10FFFF kept
    {"char", pack(), pack("")},
    {"char", pack(65, 0xE9, 0x4E00, 0x1F600), pack("Aé一😀")},
    {"char", pack(0x10000), pack("\xF0\x90\x80\x80")},
    {"char", pack(0x10FFFF), pack("\xF4\x8F\xBF\xBF")},
    {"char", pack(0x110000), pack("\xF4\x90\x80\x80")},
    {"char", pack(0xD800), pack("\xED\xA0\x80")},
    {"char", pack(0x1FFFFF), pack("\xF7\xBF\xBF\xBF")},
    {"char", pack(0x200000), pack("\xF8\x88\x80\x80\x80")},
    {"char", pack(0x3FFFFFF), pack("\xFB\xBF\xBF\xBF\xBF")},
    {"char", pack(0x4000000), pack("\xFC\x84\x80\x80\x80\x80")},
    {"char", pack(0x7FFFFFFF), pack("\xFD\xBF\xBF\xBF\xBF\xBF")},
    {"char", pack(0x80000000), pack("\xFE\x82\x80\x80\x80\x80\x80")},
    {"char", pack(0xFFFFFFFF), pack("\xFE\x83\xBF\xBF\xBF\xBF\xBF")},
    {"char", pack(-1), pack("\xFE\x83\xBF\xBF\xBF\xBF\xBF")},
    {"char", pack(0x100000041), pack("A")},

    -- escape
    {"escape", pack("%x{41}%65%x{263A}%%"), pack("AA☺%")},
    {"escape", pack("%{4"), pack("\4")},
    {"escape", pack("%{65}%U{66}%X{6a}%u67"), pack("ABjC")},
    {"escape", pack("%x41z"), pack("Az")},
    {"escape", pack("%65x"), pack("Ax")},
    {"escape", pack("%ug"), pack("\0g")},
    {"escape", pack("%{"), pack("\0")},
    {"escape", pack("50%"), pack("50\0")},
    {"escape", pack("%é%q"), pack("éq")},
    {"escape", pack("%x{1F600}"), pack("😀")},
    {"escape", pack("a\xFF"), pack("a\xC3\xBF")},

    -- insert
    {"insert", pack("abc", "x"), pack("abcx")},
    {"insert", pack("abc", 1, "x"), pack("xabc")},
    {"insert", pack("abc", 0, "x"), pack("abcx")},
    {"insert", pack(S, 3, "x"), pack("aéx一😀")},
    {"insert", pack(S, -1, "x"), pack("aé一x😀")},
    {"insert", pack("abc", 10, "x"), pack("abcx")},
    {"insert", pack("abc", -10, "x"), pack("xabc")},

    -- widths: wide 2, ambiguous 1 or 2, combining and ignorable 0 (or the default width)
    {"width", pack(0x4E00), pack(2)},
    {"width", pack(0xFF21), pack(2)},
    {"width", pack(0xA1), pack(1)},
    {"width", pack(0xA1, true), pack(2)},
    {"width", pack(0x300), pack(0)},
    {"width", pack(0x300, true), pack(0)},
    {"width", pack(0x300, false, 3), pack(3)},
    {"width", pack(0x200B), pack(0)},
    {"width", pack(0x41), pack(1)},
    {"width", pack("abc"), pack(3)},
    {"width", pack("一二"), pack(4)},
    {"width", pack("αβ"), pack(2)},
    {"width", pack("αβ", true), pack(4)},
    {"width", pack("e\204\129"), pack(1)},
    {"width", pack("e\204\129", false, 1), pack(2)},
    {"widthindex", pack("a一", 2), pack(2, 1, 2)},
    {"widthindex", pack("a一", 1), pack(1, 1, 1)},
    {"widthindex", pack("a一", 3), pack(2, 2, 2)},
    {"widthindex", pack("a一", 4), pack(3)},
    {"widthindex", pack("", 1), pack(1)},
    {"widthindex", pack("αβ", 2, true), pack(1, 2, 2)},
    {"widthindex", pack("e\204\129b", 2), pack(3, 1, 1)},
    {"widthindex", pack("e\204\129b", 2, false, 1), pack(2, 1, 1)},

    -- ncasecmp: case-folded code points
    {"ncasecmp", pack("ABC", "abc"), pack(0)},
    {"ncasecmp", pack("ab", "abc"), pack(-1)},
    {"ncasecmp", pack("abc", "ab"), pack(1)},
    {"ncasecmp", pack("a", "B"), pack(-1)},
    {"ncasecmp", pack("b", "A"), pack(1)},
    {"ncasecmp", pack("", ""), pack(0)},
    {"ncasecmp", pack("ΣΑΣ", "σας"), pack(0)},
    {"ncasecmp", pack("straße", "STRASSE"), pack(1)},
})

-- codes: every character once, in order, malformed bytes as themselves
for _, c in ipairs({
    {S, "1:97 2:233 4:19968 7:128512"},
    {"a\xFFé\xE4", "1:97 2:255 3:233 5:228"},
    {"", ""},
}) do
    local seen = {}
    for position, cp in utf8.codes(c[1]) do
        seen[#seen + 1] = position .. ":" .. cp
    end
    check.eq(table.concat(seen, " "), c[2], "codes of " .. string.format("%q", c[1]))
end

-- Round trips: char then codepoint up to the 6-byte form, len of the 7-byte form.
for _, cp in ipairs({0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0x1FFFFF, 0x200000,
                     0x3FFFFFF, 0x4000000, 0x7FFFFFFF}) do
    check.eq(utf8.codepoint(utf8.char(cp)), cp, "round trip of " .. cp)
    check.eq(utf8.len(utf8.char(cp)), 1, "one character: " .. cp)
end
check.eq(utf8.len(utf8.char(0x80000000)), 7, "from 2^31 the lead byte 0xFE stands alone")

runErrors({
    {"codepoint", pack(S, 0), "#2", "(out of range)"},
    {"codepoint", pack(S, -100), "#2", "(out of range)"},
    {"codepoint", pack(S, 1, 11), "#3", "(out of range)"},
    {"codepoint", pack(string.rep("a", 9000), 1, -1), "string slice too long"},
    {"byte", pack(string.rep("a", 9000), 1, -1), "string slice too long"},
    {"lower", pack(true), "number/string expected, got boolean"},
    {"fold", pack(), "number/string expected, got no value"},
    {"width", pack({}), "number/string expected, got table"},
    {"escape", pack("%u"), "invalid escape sequence"},
    {"escape", pack("ab%X"), "invalid escape sequence"},
    {"escape", pack("%u{263A}"), "invalid escape 'A'"},
    {"escape", pack("%x{41g}"), "invalid escape 'g'"},
    {"sub", pack("abc"), "#2", ""},
    {"len", pack(nil), "#1", ""},
    {"char", pack(65, "x"), "#2", ""},
    {"insert", pack("abc", 1), "#3", ""},
    {"charpos", pack(S, 1, "x"), "#3", ""},
    {"ncasecmp", pack("a"), "#2", ""},
})
