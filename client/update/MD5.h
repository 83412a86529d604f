#pragma once

#include <string>

struct evp_md_ctx_st;

// MD5 digests for the updater's patch checks and the scripts. The context wraps libcrypto's
// digest; MD5Final must follow every MD5Init, since it frees what MD5Init took.
struct MD5_CTX
{
    evp_md_ctx_st* digest = nullptr;
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int inputLength);
// Writes the 16-byte digest and clears the context.
void MD5Final(unsigned char digest[16], MD5_CTX* context);

// 32 lower-case hex digits of the digest of every byte of the text.
std::string MD5String(const std::string& text);
// Appends the file's digest in hex to `out`; false, `out` untouched, when the file cannot be
// opened or read. Keeps no shared state, so the download thread may call it.
bool MD5File(const char* path, std::string& out);
