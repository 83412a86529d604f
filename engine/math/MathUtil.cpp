#include "math/MathUtil.h"

#include <cstring>

namespace kite {

// The loops below run over whole columns of four so that the compiler can keep each column in
// one vector register. Results go through a local copy because dst may alias an input.

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] * scalar;
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    float product[16];
    for (int c = 0; c < 4; ++c) {
        const float b0 = m2[c * 4 + 0];
        const float b1 = m2[c * 4 + 1];
        const float b2 = m2[c * 4 + 2];
        const float b3 = m2[c * 4 + 3];
        for (int r = 0; r < 4; ++r)
            product[c * 4 + r] = m1[r] * b0 + m1[4 + r] * b1 + m1[8 + r] * b2 + m1[12 + r] * b3;
    }
    std::memcpy(dst, product, sizeof(product));
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    float t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[r * 4 + c] = m[c * 4 + r];
    std::memcpy(dst, t, sizeof(t));
}

void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst)
{
    // All four rows in one go (one vector op per column), of which three are kept.
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    dst[0] = out[0];
    dst[1] = out[1];
    dst[2] = out[2];
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    std::memcpy(dst, out, sizeof(out));
}

void MathUtil::crossVec3(const float* v1, const float* v2, float* dst)
{
    const float x = v1[1] * v2[2] - v1[2] * v2[1];
    const float y = v1[2] * v2[0] - v1[0] * v2[2];
    const float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace kite
