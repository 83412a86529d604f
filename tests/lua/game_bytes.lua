-- Message payloads written from a script, read back natively through the byte reader stack and
-- through the message's own reads; the conventions of the game's bindings on the way.
local check = require "support.check"

local reader = ByteReaderHelper:getInstance()
check.eq(tolua.type(reader), "ByteReaderHelper", "the reader's class")
check.truthy(rawequal(reader, ByteReaderHelper:getInstance()), "one reader")

-- The bytes of a message as hex, read natively from its buffer.
local function hexOf(msg)
    check.truthy(reader:readByteBegin(msg:allData(), msg:dataSize()), "a reader on the buffer")
    local out = {}
    while reader:leftBytes() > 0 do
        out[#out + 1] = string.format("%02x", reader:readOneByte())
    end
    reader:readByteEnd()
    return table.concat(out, " ")
end

-- Every width and kind, including the numbers that keep only their low bits or saturate.
local writes = {
    {"writeByte", 300, "2c"},
    {"writeByte", -1, "ff"},
    {"writeChar", -1, "ff"},
    {"writeBlean", true, "01"},
    {"writeBlean", false, "00"},
    {"writeWord", 0x1234, "34 12"},
    {"writeWord", -1, "ff ff"},
    {"writeWord", 70000, "70 11"},
    {"writeShort", -2, "fe ff"},
    {"writeDWord", -1, "00 00 00 00"},
    {"writeDWord", 4294967295, "ff ff ff ff"},
    {"writeDWord", 1e12, "ff ff ff ff"},
    {"writeInt", -1, "ff ff ff ff"},
    {"writeInt", 3e9, "ff ff ff 7f"},
    {"writeInt", -3e9, "00 00 00 80"},
    {"writeInt", -2.9, "fe ff ff ff"},
    {"writeFloat", 1.5, "00 00 c0 3f"},
    {"writeString", "ab", "61 62"},
    {"writeString", 12, "31 32"},
}
for _, case in ipairs(writes) do
    local msg = TransMsg:new()
    msg[case[1]](msg, case[2])
    check.eq(hexOf(msg), case[3], case[1] .. "(" .. tostring(case[2]) .. ")")
    msg:delete()
end
-- NaN names no integer: refused, nothing written.
local nanMsg = TransMsg()
check.fails(function() nanMsg:writeDWord(0 / 0) end, "TransMsg:writeDWord: argument 1 %(value%) is not a finite number$")
check.eq(nanMsg:dataSize(), 0, "nothing written")

-- One record, written in order and read back in order.
local msg = TransMsg()
msg:writeByte(7)
msg:writeChar(-5)
msg:writeBlean(true)
msg:writeWord(65535)
msg:writeShort(-32768)
msg:writeDWord(4000000000)
msg:writeInt(-123456)
msg:writeFloat(0.25)
check.eq(msg:writeBSTR("abc"), "abc", "writeBSTR gives the text back")
msg:writeString("zz")
msg:writeByte(0)
check.eq(msg:dataSize(), 1 + 1 + 1 + 2 + 2 + 4 + 4 + 4 + 5 + 3)
check.eq(hexOf(msg), "07 fb 01 ff ff 00 80 00 28 6b ee c0 1d fe ff 00 00 80 3e 03 00 61 62 63 7a 7a 00")
check.eq(msg:readByte(), 7)
check.eq(msg:readChar(), -5)
check.eq(msg:readBoolean(), true)
check.eq(msg:readWord(), 65535)
check.eq(msg:readShort(), -32768)
check.eq(msg:readDWord(), 4000000000)
check.eq(msg:readInt(), -123456)
check.eq(msg:readFloat(), 0.25)
check.eq(msg:readStringByBSTR(), "abc")
check.eq(msg:remainSize(), 3, "after the counted text")
check.eq(msg:readString(), "zz")
check.eq(msg:remainSize(), 0)
check.eq(msg:readString(), nil, "nothing left")
check.eq(msg:readBoolean(), false, "false at the end")
check.eq(msg:readWord(), 0)
msg:reset()
check.eq(msg:remainSize(), msg:dataSize(), "reset goes back to the start")

-- The same bytes read natively, field by field, with a nested reader on the counted text.
check.truthy(reader:readByteBegin(msg:allData(), msg:dataSize()))
check.eq(reader:readOneByte(), 7)
check.eq(reader:readCharByte(), -5)
check.eq(reader:readOneByte(), 1)
check.eq(reader:readWordByte(), 65535)
check.eq(reader:readShortByte(), -32768)
check.eq(reader:readDWordByte(), 4000000000)
check.eq(reader:readIntByte(), -123456)
reader:advanceLength(4)
local count = reader:readWordByte()
check.truthy(reader:readByteBegin(reader:getCurrentDataVoidPtr(), count), "a reader on the text")
check.eq(reader:readString(), "abc", "the inner reader stops at its block's end")
check.eq(reader:leftBytes(), 0)
reader:readByteEnd()
check.eq(reader:haveReadLength(), 21, "the outer reader is where it was")
reader:advanceLength(count)
check.eq(reader:getCurrentDataPtr(), "zz")
check.eq(reader:readString(), "zz")
check.eq(reader:leftBytes(), 0)
reader:readByteEnd()
check.eq(reader:getByteLength(), 0, "no reader left")
check.eq(reader:getCurrentDataPtr(), nil)
check.eq(reader:getCurrentDataVoidPtr(), nil)
reader:readByteEnd()

-- A reader on a text reads its own copy, never past the text.
check.truthy(reader:readByteBegin("ab\0cd\0", 100))
check.eq(reader:getByteLength(), 6, "limited to the text")
check.eq(reader:readString(), "ab")
check.eq(reader:readString(), "cd")
check.eq(reader:leftBytes(), 0)
check.eq(reader:readStringByLength(5), "")
reader:readByteEnd()
check.truthy(reader:readByteBegin("\1\2\3\4\5", 5))
check.eq(reader:readWordByte(), 513)
check.eq(reader:readOneByte(), 3)
check.eq(reader:leftBytes(), 2)
check.eq(reader:haveReadLength(), 3)
check.eq(reader:readIntByte(), 0, "two bytes left")
check.eq(reader:leftBytes(), 2)
reader:advanceLength(-2)
check.eq(reader:haveReadLength(), 1)
reader:advanceLength(-5)
check.eq(reader:haveReadLength(), 1)
reader:readByteEnd()
check.eq(reader:readByteBegin(nil, 3), false, "null data makes no reader")
check.eq(reader:getByteLength(), 0)

-- The message's reads at its end, from the edge cases of its layout.
local function bytes(...)
    local m = TransMsg()
    for _, b in ipairs({...}) do
        m:writeByte(b)
    end
    return m
end
local short = bytes(1, 2, 3)
check.eq(short:readInt(), 0, "three bytes left")
check.eq(short:remainSize(), 3)
short:skip(-1)
check.eq(short:remainSize(), 3, "skip(-1) changes nothing")
short:skip(4)
check.eq(short:remainSize(), 3, "skip past the end changes nothing")
short:skip(3)
check.eq(short:remainSize(), 0)
local counted = bytes(0x61, 0, 0x62, 0x63)
check.eq(counted:readStringByLength(4), "a")
check.eq(counted:remainSize(), 0)
counted:reset()
check.eq(counted:readStringByLength(5), "", "more than is left")
check.eq(counted:remainSize(), 4)
local zeroEnded = bytes(0x61, 0x62, 0, 0x63)
check.eq(zeroEnded:readString(), "ab")
check.eq(zeroEnded:remainSize(), 1)
check.eq(zeroEnded:readByte(), 0x63)
local delimited = bytes(0x61, 0x2c, 0x62, 0)
check.eq(delimited:readString(0x2c), "a,b", "the text runs to the zero byte")
check.eq(delimited:remainSize(), 2, "the position moves past the delimiter")

-- Raw bytes: a copy of another buffer, counts outside 0..4104 refused.
local source = bytes(1, 2, 3, 4)
local copy = TransMsg:new_local(source:allData(), 3)
check.eq(hexOf(copy), "01 02 03", "constructed from a pointer")
copy:writeData(source:allData(), 4)
check.eq(hexOf(copy), "01 02 03 01 02 03 04")
copy:writeData(source:allData(), 0)
check.eq(copy:dataSize(), 7)
check.fails(function() copy:writeData(source:allData(), -1) end, "writeData: count %-1 is outside 0 to 4104")
check.fails(function() copy:writeData(source:allData(), 4105) end, "writeData: count 4105 is outside 0 to 4104")
check.fails(function() copy:writeData(source:allData(), 1e300) end, "is outside 0 to 4104")
check.eq(copy:dataSize(), 7, "nothing written by a refused count")
check.eq(TransMsg:new_local(nil, 50):dataSize(), 0, "no data: an empty buffer")
check.fails(function() TransMsg:new(source:allData(), 5000) end, "TransMsg: count 5000 is outside 0 to 4104")

-- The binding conventions on these members.
local errors = {
    {function() msg:readWord(1) end, "error in function 'readWord'%.\n%s+argument #2 is 'number'; '%[no object%]' expected"},
    {function() TransMsg.readWord(nil) end, "invalid 'self' in function 'readWord'"},
    {function() TransMsg.new(nil) end, "error in function 'new'%."},
    {function() msg:writeWord("x") end, "error in function 'writeWord'%."},
    {function() msg:writeBlean(1) end, "error in function 'writeBlean'%."},
    {function() reader:readByteBegin({}, 1) end, "error in function 'readByteBegin'%."},
    {function() reader:readStringByLength() end, "error in function 'readStringByLength'%."},
    {function() NetUtils:sendMessage(1, nil) end, "error in function 'sendMessage'%."},
    {function() ByteReaderHelper.readOneByte(nil) end, "invalid 'self' in function 'readOneByte'"},
}
for i, case in ipairs(errors) do
    check.fails(case[1], case[2], "error case " .. i)
end

-- A deleted message's value holds nothing: later calls are refused, nothing is freed twice.
local gone = TransMsg:new_local()
gone:writeByte(1)
gone:delete()
check.fails(function() gone:writeByte(2) end, "invalid 'self' in function 'writeByte'")
check.fails(function() gone:dataSize() end, "invalid 'self' in function 'dataSize'")
check.fails(function() NetUtils:sendMessage(1, gone) end, "invalid 'message' in function 'sendMessage'")
gone = nil
collectgarbage()
collectgarbage()
local fresh = TransMsg:new()
check.eq(fresh:dataSize(), 0, "a later message is whole")
fresh:delete()

-- The HTTP body and the request type, from their edge cases.
local body = ProtocolUtils()
check.eq(body.proTag, nil, "no tag yet")
check.eq(body.pData, nil, "no data yet")
body.errCode = 257
check.eq(body.errCode, 1, "one byte")
body.uLen = 5
check.eq(body.uLen, 5)
body.uLen = -1
check.eq(body.uLen, 0, "unsigned: a negative length saturates")
local tag = "tag" .. string.rep("x", 3)
body:setTag(tag)
tag = nil
collectgarbage()
check.eq(body.proTag, "tagxxx", "the body keeps its own copy")
body:setData(source:allData())
check.eq(body.pData, "\1\2\3\4")
check.fails(function() body.uLen = "x" end, "invalid type in variable assignment%.")
check.fails(function() ProtocolUtils.delete(nil) end, "invalid 'self' in function 'delete'")

local manager = NetManager:getInstance()
check.eq(tolua.type(manager), "NetManager")
check.eq(NetManager.POST, 1)
check.eq(NetManager.UNKNOWN, 4)
manager:setType(7)
check.eq(manager:getType(), 4)
manager:setType(-1)
check.eq(manager:getType(), 4)
manager:setType(NetManager.GET)
check.eq(manager:getType(), 0)
manager:setUrl("")
check.eq(manager:sendMessage("echo", "x"), false, "no base URL: nothing sent")

local url = NetUrl:getInstance()
check.eq(tolua.type(url), "NetUrl")
check.fails(function() url:setNetHost(nil) end, "error in function 'setNetHost'%.")
