/*
 * Turns poses into the six numbers of a 2D affine matrix and back, with linearOf and setPose doing
 * the work for both matrix types. transformFromParent removes the parent in matrix form, while
 * nodeConcat and nodeSub go field by field without matrices.
 */
#include "editor/armature/TransformHelp.h"

#include <cmath>

namespace studio {

namespace {

struct Linear
{
    float a, b, c, d;
};

// The pair (a, b) is the image of the x axis, turned by skewY, and (c, d) that of the y axis,
// turned by skewX. With scales 1, skewX -π/2 and skewY π/2, the result is about (0, 1) and (-1,
// 0).
Linear linearOf(const BaseData& node)
{
    const double scaleX = node.scaleX;
    const double scaleY = node.scaleY;
    if (node.skewX == -node.skewY) {
        // A plain rotation: one sine and cosine serve all four entries.
        const double sine = std::sin(static_cast<double>(node.skewX));
        const double cosine = std::cos(static_cast<double>(node.skewX));
        return {static_cast<float>(scaleX * cosine), static_cast<float>(-scaleX * sine),
                static_cast<float>(scaleY * sine), static_cast<float>(scaleY * cosine)};
    }
    const double skewX = node.skewX;
    const double skewY = node.skewY;
    return {static_cast<float>(scaleX * std::cos(skewY)), static_cast<float>(scaleX * std::sin(skewY)),
            static_cast<float>(scaleY * std::sin(skewX)), static_cast<float>(scaleY * std::cos(skewX))};
}

// Undoes linearOf. The scales are lengths and so never negative: a node with scaleX -1 and no skew
// comes back with scaleX 1 and skewY about π.
void setPose(float a, float b, float c, float d, float tx, float ty, BaseData& node)
{
    // The nearest float to π/2.
    node.skewX = 1.5707964f - std::atan2(d, c);
    node.skewY = std::atan2(b, a);
    node.scaleX = std::sqrt(a * a + b * b);
    node.scaleY = std::sqrt(c * c + d * d);
    node.x = tx;
    node.y = ty;
}

} // namespace

void TransformHelp::transformFromParent(BaseData& node, const BaseData& parentNode)
{
    kite::AffineTransform matrix;
    kite::AffineTransform parent;
    nodeToMatrix(node, matrix);
    nodeToMatrix(parentNode, parent);
    // Both poses must be given in the same space, and neither scale of the parent may be 0. A node
    // at x 30 under an unskewed parent at x 10 with scale 2 gets x 10 and half its scale.
    matrix = kite::AffineTransformConcat(matrix, kite::AffineTransformInvert(parent));
    matrixToNode(matrix, node);
}

void TransformHelp::nodeToMatrix(const BaseData& node, kite::AffineTransform& matrix)
{
    const Linear linear = linearOf(node);
    matrix.a = linear.a;
    matrix.b = linear.b;
    matrix.c = linear.c;
    matrix.d = linear.d;
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void TransformHelp::nodeToMatrix(const BaseData& node, kite::Mat4& matrix)
{
    matrix = kite::Mat4::IDENTITY;
    const Linear linear = linearOf(node);
    matrix.m[0] = linear.a;
    matrix.m[1] = linear.b;
    matrix.m[4] = linear.c;
    matrix.m[5] = linear.d;
    matrix.m[12] = node.x;
    matrix.m[13] = node.y;
}

void TransformHelp::matrixToNode(const kite::AffineTransform& matrix, BaseData& node)
{
    // The columns are read as they are: going through transformed unit points would lose bits of
    // them to a large translation.
    setPose(matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty, node);
}

void TransformHelp::matrixToNode(const kite::Mat4& matrix, BaseData& node)
{
    setPose(matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12], matrix.m[13], node);
}

void TransformHelp::nodeConcat(BaseData& target, BaseData& source)
{
    // Scales add instead of multiplying, so one of the poses should hold a difference: 1 plus 0.5
    // gives 1.5.
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformHelp::nodeSub(BaseData& target, BaseData& source)
{
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

} // namespace studio
