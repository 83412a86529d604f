// Payload bytes as scripts read them: the byte reader stack driven by a program of reads over a
// block (nested readers included), and the e-mail test over the same bytes. Input: one byte
// giving the program's length n, n program bytes, then the block. No read may leave the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lua/ByteReaderHelper.h"
#include "lua/EmailAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16)
        return 0;
    const size_t programLength = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* program = data + 1;
    // The block lives in a buffer of its own size, so the sanitizer sees any read past it.
    std::vector<uint8_t> block(data + 1 + programLength, data + size);
    const int blockSize = static_cast<int>(block.size());

    ByteReaderHelper reader;
    reader.readByteBegin(static_cast<const void*>(block.data()), blockSize);
    for (size_t i = 0; i < programLength; ++i) {
        const uint8_t op = program[i];
        const int argument = static_cast<int8_t>(i + 1 < programLength ? program[i + 1] : 0);
        switch (op % 12) {
        case 0:
            reader.readOneByte();
            break;
        case 1:
            reader.readWordByte();
            break;
        case 2:
            reader.readIntByte();
            break;
        case 3:
            reader.readString();
            break;
        case 4:
            reader.readStringByLength(argument * 40);
            break;
        case 5:
            reader.advanceLength(argument);
            break;
        case 6: {
            // A nested reader on what is left, at most `argument` bytes of it.
            const int left = reader.leftBytes();
            const int want = argument < 0 ? -argument : argument;
            if (reader.getCurrentDataVoidPtr())
                reader.readByteBegin(static_cast<const void*>(reader.getCurrentDataVoidPtr()),
                                     want < left ? want : left);
            break;
        }
        case 7:
            reader.readByteEnd();
            break;
        case 8: {
            const char* text = reader.getCurrentDataPtr();
            if (text && std::strlen(text) > static_cast<size_t>(reader.leftBytes()))
                std::abort();
            break;
        }
        case 9:
            reader.readByteBegin(reinterpret_cast<const char*>(block.data()),
                                 argument < blockSize ? argument : blockSize);
            break;
        case 10:
            reader.readDWordByte();
            break;
        default:
            reader.readShortByte();
            break;
        }
        if (reader.leftBytes() < 0 || reader.haveReadLength() < 0 || reader.haveReadLength() > reader.getByteLength())
            std::abort();
    }
    isEmailAddress(reinterpret_cast<const char*>(block.data()), block.size());
    return 0;
}
