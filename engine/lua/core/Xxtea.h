#pragma once

#include <cstdint>

// Decrypts a script payload enciphered with the corrected block TEA cipher: 32-bit
// little-endian words holding the script zero-padded to a whole word, then one word with the
// script's length. Only the first 16 key bytes count; a shorter key is zero-padded. Returns a
// malloc'd buffer of *plainLength bytes plus a zero byte, or null (with *plainLength 0) when
// the length word does not fit the data: a wrong key, damaged data, or fewer than two words.
unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                             uint32_t keyLength, uint32_t* plainLength);
