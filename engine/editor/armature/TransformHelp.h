#pragma once

#include "editor/armature/BaseData.h"
#include "math/AffineTransform.h"
#include "math/Mat4.h"

namespace studio {

// Converts armature poses to 2D matrices and back, and adds or subtracts poses. Holds no state,
// so the file loader's thread may use it while the main thread does.
class TransformHelp
{
public:
    static void transformFromParent(BaseData& node, const BaseData& parentNode);

    static void nodeToMatrix(const BaseData& node, kite::AffineTransform& matrix);
    static void nodeToMatrix(const BaseData& node, kite::Mat4& matrix);
    // Position, skews and scales; the node's other fields stay.
    static void matrixToNode(const kite::AffineTransform& matrix, BaseData& node);
    static void matrixToNode(const kite::Mat4& matrix, BaseData& node);

    // Position, skews and scales only.
    static void nodeConcat(BaseData& target, BaseData& source);
    static void nodeSub(BaseData& target, BaseData& source);
};

} // namespace studio
