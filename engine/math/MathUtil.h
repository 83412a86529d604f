#pragma once

namespace kite {

// Kernels on raw float arrays behind the matrix and vector operations. Matrices are 16 floats,
// column-major. Every output may be one of the inputs.
class MathUtil
{
public:
    // dst[i] = m[i] * scalar
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 × m2
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // Writes the x, y, z of m × (x, y, z, w) to dst[0..2].
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // dst[0..3] = m × v
    static void transformVec4(const float* m, const float* v, float* dst);
    // dst = v1 × v2 (3 floats each)
    static void crossVec3(const float* v1, const float* v2, float* dst);
};

} // namespace kite
