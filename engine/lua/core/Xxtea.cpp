/*
 * Undoes a block cipher over 32-bit words and returns the script bytes it held. xxtea_decrypt pads
 * the key to 16 bytes, loads key and data as little-endian words, lets decryptWords run the rounds
 * in place, then reads the script's length from the last word and copies that many bytes out. The
 * caller owns the returned buffer and releases it with free.
 */
#include "lua/core/Xxtea.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

uint32_t mix(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t* k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void decryptWords(uint32_t* v, uint32_t n, const uint32_t* k)
{
    if (n < 2)
        return;
    // Fewer words get more rounds: 2 words take 6 + 52 / 2 = 32, 52 words take 7. The sum starts
    // at its highest multiple and reaches 0 after the last round.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    uint32_t z;
    do {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        // Going from the last word down keeps v[p - 1] in its enciphered state until v[p] has used
        // it.
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mix(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mix(sum, y, z, p, e, k);
        sum -= kDelta;
    } while (--rounds);
}

uint32_t loadLittleEndian(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                             uint32_t keyLength, uint32_t* plainLength)
{
    if (plainLength)
        *plainLength = 0;
    if (!data || !plainLength || (!key && keyLength > 0))
        return nullptr;

    unsigned char keyBytes[16] = {};
    if (key)
        std::memcpy(keyBytes, key, keyLength < 16 ? keyLength : 16);
    uint32_t k[4];
    for (int i = 0; i < 4; ++i)
        k[i] = loadLittleEndian(keyBytes + 4 * i);

    const uint32_t n = dataLength / 4 + (dataLength % 4 ? 1 : 0);
    // One word holds no script, only a length that cannot be checked.
    if (n < 2)
        return nullptr;
    auto* words = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
    if (!words)
        return nullptr;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(words);
    std::memcpy(bytes, data, dataLength);
    for (uint32_t i = 0; i < n; ++i)
        words[i] = loadLittleEndian(bytes + 4 * i);

    decryptWords(words, n, k);

    const uint64_t m = words[n - 1];
    const uint64_t capacity = 4ull * n;
    // The length must leave 0 to 3 padding bytes before the last word: with n = 4 the capacity is
    // 16, so m may be 9 to 12.
    if (m + 7 < capacity || m + 4 > capacity) {
        std::free(words);
        return nullptr;
    }
    auto* plain = static_cast<unsigned char*>(std::malloc(m + 1));
    if (plain) {
        for (uint64_t i = 0; i < m; ++i)
            plain[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
        plain[m] = 0;
        *plainLength = static_cast<uint32_t>(m);
    }
    std::free(words);
    return plain;
}
