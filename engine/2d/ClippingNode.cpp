/*
 * Clips children by drawing a stencil tree into the stencil buffer first and then testing the
 * children's fragments against it. visit() queues one group: the opening callback, the stencil's
 * own commands, the switch from marking to testing, the children's commands and the closing
 * callback. The callbacks run later, when the renderer reaches them, and rely on that order, since
 * onBeforeVisit fills _opened and the other two read it. s_layer is shared by all clipping nodes
 * and must go up and down in pairs, because it picks the stencil bit of the level.
 */
#include "2d/ClippingNode.h"

#include <new>

#include "runtime/Director.h"
#include "base/Log.h"
#include "math/Vec2.h"
#include "renderer/GLProgram.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kite {

// Starts at -1 so that the first increment gives the outermost node bit 0.
int32_t ClippingNode::s_layer = -1;

namespace {

// Goes through the whole subtree because each node draws with its own program; a descendant left
// out would mark the stencil without the alpha test.
void setProgram(Node* node, GLProgram* program)
{
    node->setGLProgram(program);
    auto& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i)
        setProgram(children.at(i), program);
}

} // namespace

ClippingNode* ClippingNode::create()
{
    return ktCreate(new (std::nothrow) ClippingNode(), [&](ClippingNode* node) { return node->init(); });
}

ClippingNode* ClippingNode::create(Node* stencil)
{
    return ktCreate(new (std::nothrow) ClippingNode(), [&](ClippingNode* node) { return node->init(stencil); });
}

ClippingNode::ClippingNode() = default;

ClippingNode::~ClippingNode()
{
    // Freed by something drawn inside it: its level is still closed where onAfterVisit would have run.
    if (_open)
        Renderer::closeInPlaceOf(&_afterVisitCmd, [opened = _opened]() { close(opened); });
    // The stencil is not among the children, so the reference held on it is dropped here by hand.
    if (_stencil) {
        _stencil->stopAllActions();
        _stencil->release();
    }
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
    _alphaThreshold = 1.0f;
    _inverted = false;
    // Last: letting go of the old stencil may free this node (one that sits inside it).
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    ktRetainAssign(_stencil, stencil);
}

bool ClippingNode::hasContent() const
{
    return !_children.empty();
}

// The base class does not know the stencil, so all four enter and exit calls are passed on by
// hand: after the base on the way in, before it on the way out.
void ClippingNode::onEnter()
{
    Node::onEnter();
    if (_stencil)
        _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (_stencil)
        _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    if (_stencil)
        _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    if (_stencil)
        _stencil->onExit();
    Node::onExit();
}

void ClippingNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (_stencil)
        _stencil->setCameraMask(mask, applyChildren);
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Without children there is nothing to clip, so the stencil is not visited either.
    if (!_visible || !hasContent())
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);

    // Commands added up to popGroup go into the group's own queue, so drawing from elsewhere does
    // not land between the opening and closing callbacks.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    _beforeVisitCmd.func = [this]() { onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCmd);

    // Without a stencil nothing is marked: the children show nowhere, or everywhere when inverted.
    if (_stencil) {
        // At a threshold of 1 the stencil keeps its own programs and every fragment it draws
        // leaves a mark, transparent or not. Below 1 an alpha testing program takes over: a
        // fragment it discards never reaches the stencil operation and so leaves no mark.
        if (_alphaThreshold < 1.0f) {
            GLProgram* program =
                GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
            if (program) {
                const int alphaValueLocation = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
                program->use();
                program->setUniformLocationWith1f(alphaValueLocation, _alphaThreshold);
                setProgram(_stencil, program);
            }
        }
        // Visited with this node's matrix as the parent transform, so the stencil is placed in the
        // same space as the children.
        _stencil->visit(renderer, _modelView, flags);
    }

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    visitChildrenAndDraw(renderer, flags);

    _afterVisitCmd.init(_globalZOrder);
    _afterVisitCmd.func = [this]() { onAfterVisit(); };
    renderer->addCommand(&_afterVisitCmd);

    renderer->popGroup();
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ClippingNode::drawFullScreenQuadClearStencil()
{
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // With both matrices at identity the quad's corners, -1 to 1, are clip space positions and
    // span the viewport whatever the camera is. The matrices must be loaded before the built-in
    // uniforms are set.
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program) {
        const int colorLocation = program->getUniformLocation("u_color");
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4fv(colorLocation, white, 1);

        const Vec2 vertices[4] = {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)};
        GL::setMemoryAttribs({{GLProgram::VERTEX_ATTRIB_POSITION, 2, GL::AttribType::FLOAT, false, 0, vertices}});
        GL::drawArrays(GL::DrawMode::TRIANGLE_FAN, 0, 4);
        director->getRenderer()->addDrawnBatches(1);
        director->getRenderer()->addDrawnVertices(4);
    }

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ClippingNode::onBeforeVisit()
{
    // Counted even when the level is then refused, so that close() can take it back without a
    // condition and nodes nested deeper are refused as well.
    ++s_layer;
    _open = true;

    _opened.stencil = GL::getStencilState();

    // The bound frame buffer decides how many levels fit (none without a stencil buffer).
    const int stencilBits = GL::getStencilBits();
    // The level is a bit index, so it must be below the bit count: with 8 bits, levels 0 to 7 fit
    // and a ninth nested node is refused. The limit of 32 keeps the shift below within the width
    // of the mask.
    _opened.refused = s_layer >= stencilBits || s_layer >= 32;
    if (_opened.refused) {
        if (!_refusalLogged) {
            log("ClippingNode: nesting level %d needs more than the %d stencil bits of the frame buffer; its "
                "content is not drawn",
                static_cast<int>(s_layer) + 1, stencilBits);
            _refusalLogged = true;
        }
        // Without a stencil bit the stencil test cannot hold anything back (it passes everything
        // when the frame buffer has no stencil): writes are switched off instead, until onAfterVisit.
        GL::getColorMask(_opened.colorWriteMask);
        _opened.depthWriteMask = GL::isDepthWriteEnabled();
        GL::colorMask(false, false, false, false);
        GL::depthMask(false);
        return;
    }

    const uint32_t maskLayer = 1u << s_layer;
    // This level's bit and all those below it. Level 2 gives maskLayer 4 and 4 | 3 = 7.
    _mask_layer_le = maskLayer | (maskLayer - 1);

    GL::enableStencilTest(true);
    // Writes reach this level's bit only, so the marks of the enclosing levels survive the
    // clearing quad and the stencil.
    GL::stencilMask(maskLayer);
    _opened.depthWriteMask = GL::isDepthWriteEnabled();
    GL::depthMask(false);

    // Every fragment fails, so the layer bit becomes 0 everywhere (1 when inverted).
    GL::stencilFunc(GL::COMPARE_NEVER, static_cast<int32_t>(maskLayer), maskLayer);
    // The first operation is the one for fragments that fail the stencil test, so it alone acts
    // here. REPLACE writes the reference value, whose only set bit is this level's.
    GL::stencilOp(!_inverted ? GL::STENCIL_OP_ZERO : GL::STENCIL_OP_REPLACE, GL::STENCIL_OP_KEEP, GL::STENCIL_OP_KEEP);
    drawFullScreenQuadClearStencil();

    // The stencil then marks where it draws and colours nothing.
    GL::stencilFunc(GL::COMPARE_NEVER, static_cast<int32_t>(maskLayer), maskLayer);
    GL::stencilOp(!_inverted ? GL::STENCIL_OP_REPLACE : GL::STENCIL_OP_ZERO, GL::STENCIL_OP_KEEP, GL::STENCIL_OP_KEEP);
}

void ClippingNode::onAfterDrawStencil()
{
    // A refused level keeps its writes off through the children too, so the depth mask must not
    // come back yet.
    if (_opened.refused)
        return;
    GL::depthMask(_opened.depthWriteMask);
    // A fragment passes only where this level and every enclosing one are marked. At level 1 the
    // mask is 3: a pixel holding binary 11 passes, while 10, inside the inner stencil but outside
    // the outer one, fails.
    GL::stencilFunc(GL::COMPARE_EQUAL, static_cast<int32_t>(_mask_layer_le), _mask_layer_le);
    GL::stencilOp(GL::STENCIL_OP_KEEP, GL::STENCIL_OP_KEEP, GL::STENCIL_OP_KEEP);
}

void ClippingNode::onAfterVisit()
{
    // Cleared first, so that the destructor does not close the level a second time.
    _open = false;
    close(_opened);
}

void ClippingNode::close(const Opened& opened)
{
    if (opened.refused) {
        GL::colorMask(opened.colorWriteMask[0], opened.colorWriteMask[1], opened.colorWriteMask[2],
                      opened.colorWriteMask[3]);
        GL::depthMask(opened.depthWriteMask);
    } else {
        // Brings back the enclosing level's test and write mask as well, so its remaining children
        // are still clipped.
        GL::setStencilState(opened.stencil);
    }
    --s_layer;
}

} // namespace kite
