#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"

namespace kite {

// Clips its children to what a stencil node tree draws, with one stencil bit per level of
// nesting. Below an alpha threshold of 1 only stencil pixels whose texture alpha exceeds it count;
// inverted, the children show outside the stencil. All GL state changes happen in render order
// through queued commands and are undone after the children. Main thread only.
class ClippingNode : public Node
{
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    ~ClippingNode() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool init() override;

    virtual bool hasContent() const;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    // The stencil is not a child: it gets no onEnter or onExit from this call.
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    // Draws white over the whole viewport (through whatever stencil test is set).
    static void drawFullScreenQuadClearStencil();

    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();

    // Clipping nodes active in render order, -1 outside all of them.
    static int32_t s_layer;

protected:
    ClippingNode();

    Node* _stencil = nullptr;
    float _alphaThreshold = 1.0f;
    bool _inverted = false;

    // What onBeforeVisit changes and onAfterVisit gives back, in one piece so that the closing work of
    // a node freed while it draws can take a copy.
    struct Opened
    {
        GL::StencilState stencil;
        bool depthWriteMask = true;
        bool colorWriteMask[4] = {true, true, true, true};
        // This level has no stencil bit left: its stencil and children draw nothing.
        bool refused = false;
    };
    static void close(const Opened& opened);

    Opened _opened;
    // Between onBeforeVisit and onAfterVisit: freed now, the node still closes its level.
    bool _open = false;
    uint32_t _mask_layer_le = 0;
    bool _refusalLogged = false;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;

private:
    ClippingNode(const ClippingNode&) = delete;
    ClippingNode& operator=(const ClippingNode&) = delete;
};

} // namespace kite
