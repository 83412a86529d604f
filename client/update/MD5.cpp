#include "update/MD5.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

void MD5Init(MD5_CTX* context)
{
    context->digest = EVP_MD_CTX_new();
    if (context->digest && EVP_DigestInit_ex(context->digest, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(context->digest);
        context->digest = nullptr;
    }
}

void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int inputLength)
{
    if (context->digest && inputLength > 0)
        EVP_DigestUpdate(context->digest, input, inputLength);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context)
{
    unsigned int length = 0;
    if (!context->digest || EVP_DigestFinal_ex(context->digest, digest, &length) != 1 || length != 16)
        std::memset(digest, 0, 16);
    EVP_MD_CTX_free(context->digest);
    context->digest = nullptr;
}

namespace {

// False when libcrypto could not make the digest (out of memory): the caller must not take
// the zero digest for the data's.
bool appendHex(MD5_CTX& context, std::string& out)
{
    if (!context.digest)
        return false;
    unsigned char digest[16];
    MD5Final(digest, &context);
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char byte : digest) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0f];
    }
    return true;
}

} // namespace

std::string MD5String(const std::string& text)
{
    MD5_CTX context;
    MD5Init(&context);
    // Texts past 4 GiB go in pieces: the update length is 32-bit.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t done = 0; done < text.size();) {
        const size_t piece = std::min<size_t>(text.size() - done, 1u << 30);
        MD5Update(&context, bytes + done, static_cast<unsigned int>(piece));
        done += piece;
    }
    std::string hex;
    appendHex(context, hex);
    return hex;
}

bool MD5File(const char* path, std::string& out)
{
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    MD5_CTX context;
    MD5Init(&context);
    unsigned char block[1024];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        MD5Update(&context, block, static_cast<unsigned int>(got));
    // A read error ends the loop like the end of the file; its digest would be of a prefix.
    const bool readWhole = !std::ferror(file);
    std::fclose(file);
    if (!readWhole) {
        unsigned char discard[16];
        MD5Final(discard, &context);
        return false;
    }
    return appendHex(context, out);
}
