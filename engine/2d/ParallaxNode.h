#pragma once

#include <string>

#include "2d/Node.h"

namespace kite {

struct _ktArray;

// Moves each child by its own ratio of the node's movement, as background layers scroll.
class ParallaxNode : public Node
{
public:
    static ParallaxNode* create();

    ParallaxNode();
    ~ParallaxNode() override;

    using Node::addChild;
    void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);
    // Children come only with a ratio and an offset: these add nothing and are refused.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    Vec2 absolutePosition() const;
    _ktArray* getParallaxArray() const { return _parallaxArray; }

protected:
    void onChildDetached(Node* child) override;

private:
    static void refuseWithoutRatio();

    Vec2 _lastPosition;
    _ktArray* _parallaxArray = nullptr;
};

} // namespace kite
