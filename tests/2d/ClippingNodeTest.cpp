/*
 * Renders small scenes in a 64 x 64 window and checks that clipping nodes, clipping rectangles and
 * render textures confine their content and leave the GL state as they found it. Drawing is queued
 * first and executed later in the frame, so probe nodes queue commands that record the state at
 * their place in the draw order, and the tests compare the probe before a node with the one after
 * it. ClippingNode::s_layer is shared by all clipping nodes and must be -1 whenever none is open.
 * Pixels are read from the bottom left after a frame has run.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "2d/ClippingNode.h"
#include "2d/ClippingRectangleNode.h"
#include "2d/DrawNode.h"
#include "2d/LayerColor.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "runtime/Director.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/LogCapture.h"

using namespace kite;

namespace {

using Rgba = std::vector<unsigned char>;
// What a pixel reads as where nothing was drawn; the alpha of 0 tells it from opaque black.
const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// The stencil, depth and colour write state as GL reports it.
struct StencilState
{
    // Slots 0 to 6 follow the names array in read(): write mask, function, reference, value mask,
    // and the three operations. Slot 7 is the depth mask, 8 the stencil test and 9 the number of
    // colour channels being written. Tests use these indices directly, so the order must not
    // change.
    GLint values[10] = {};
    bool operator==(const StencilState& other) const
    {
        for (int i = 0; i < 10; ++i)
            if (values[i] != other.values[i])
                return false;
        return true;
    }
    static StencilState read()
    {
        StencilState s;
        const GLenum names[] = {GL_STENCIL_WRITEMASK,      GL_STENCIL_FUNC, GL_STENCIL_REF,
                                GL_STENCIL_VALUE_MASK,     GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
                                GL_STENCIL_PASS_DEPTH_PASS};
        for (int i = 0; i < 7; ++i)
            glGetIntegerv(names[i], &s.values[i]);
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        s.values[7] = depthMask;
        s.values[8] = glIsEnabled(GL_STENCIL_TEST);
        GLboolean colorMask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        // GL reports each channel as 0 or 1, so the sum is 4 when all colour writes are on and 0
        // when all are off.
        s.values[9] = colorMask[0] + colorMask[1] + colorMask[2] + colorMask[3];
        return s;
    }
};

// Reads the GL state when the renderer reaches it.
class StateProbe : public Node
{
public:
    static StateProbe* create()
    {
        auto* node = new StateProbe();
        node->init();
        node->autorelease();
        return node;
    }
    // Reading GL directly in here would show the state while commands are still being queued. The
    // queued function runs when the renderer gets to it, between the commands of the neighbouring
    // nodes. The renderer is handed a pointer to the member, so the node has to live until then.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        command.init(_globalZOrder, transform, flags);
        command.func = [this]() {
            state = StencilState::read();
            layer = ClippingNode::s_layer;
        };
        renderer->addCommand(&command);
    }
    CustomCommand command;
    StencilState state;
    // Not a level any test expects, so a probe whose command did not run is noticed.
    int layer = 99;
};

// Takes two opposite corners. The green is in none of the expected pixels, so a stencil that
// reached the colour buffer would show wherever nothing covers it.
DrawNode* rectStencil(float x0, float y0, float x1, float y1)
{
    DrawNode* stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), Color4F(0, 1, 0, 1));
    return stencil;
}

LayerColor* layer(const Color4B& colour, float x, float y, float w, float h)
{
    LayerColor* l = LayerColor::create(colour, w, h);
    l->setPosition(x, y);
    return l;
}

// As large as the window, so what is missing from the red shows exactly what was clipped.
LayerColor* fullRed()
{
    return layer(Color4B(255, 0, 0, 255), 0, 0, 64, 64);
}

class GlClippingNodeTest : public test::HeadlessDirectorFixture
{
protected:
    GlClippingNodeTest() : HeadlessDirectorFixture("clipping", 64, 64) {}

    // Puts the node into a new scene and runs one frame, after which pixels and renderer counters
    // can be read.
    void show(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        director->replaceScene(scene);
        director->mainLoop();
    }
};

TEST_F(GlClippingNodeTest, ChildrenShowOnlyInsideTheStencilOrOutsideWhenInverted)
{
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        ClippingNode* clipper = ClippingNode::create(rectStencil(16, 16, 48, 48));
        clipper->setInverted(inverted);
        clipper->addChild(fullRed());
        show(clipper);
        // The stencil covers 16 to 48 on both axes. (32, 32) is its middle and (17, 47) lies just
        // inside a corner; the two points further down are outside.
        EXPECT_EQ(pixelFromBottom(32, 32), inverted ? kClear : kRed);
        EXPECT_EQ(pixelFromBottom(17, 47), inverted ? kClear : kRed);
        EXPECT_EQ(pixelFromBottom(8, 32), inverted ? kRed : kClear);
        EXPECT_EQ(pixelFromBottom(56, 56), inverted ? kRed : kClear);
        EXPECT_EQ(ClippingNode::s_layer, -1);
    }
}

TEST_F(GlClippingNodeTest, AlphaThresholdLetsTransparentStencilPixelsThrough)
{
    // Left half transparent, right half opaque.
    const unsigned char pixels[8] = {255, 255, 255, 0, 255, 255, 255, 255};
    Image* image = new Image();
    image->initWithRawData(pixels, 8, 2, 1, 8, false);
    Texture2D* texture = director->getTextureCache()->addImage(image, "half-transparent");
    image->release();
    ASSERT_NE(texture, nullptr);
    // Linear filtering would blend the alpha of the two texels across the enlarged sprite, and the
    // border between the halves would no longer be sharp.
    texture->setAliasTexParameters();

    for (float threshold : {1.0f, 0.5f}) {
        SCOPED_TRACE(threshold);
        Sprite* stencil = Sprite::createWithTexture(texture);
        stencil->setScale(16); // 32 x 16 around (32, 32)
        stencil->setPosition(32, 32);
        ClippingNode* clipper = ClippingNode::create(stencil);
        clipper->setAlphaThreshold(threshold);
        clipper->addChild(fullRed());
        show(clipper);
        EXPECT_EQ(pixelFromBottom(40, 32), kRed) << "the opaque half clips in";
        // At a threshold of 1 even fully transparent pixels mark the stencil, so the whole
        // rectangle shows. At 0.5 the pixels with alpha 0 are dropped and the left half, x from 16
        // to 32, stays clear.
        EXPECT_EQ(pixelFromBottom(24, 32), threshold < 1 ? kClear : kRed) << "the transparent half";
        EXPECT_EQ(pixelFromBottom(8, 32), kClear);
        EXPECT_EQ(pixelFromBottom(40, 50), kClear);
    }
}

TEST_F(GlClippingNodeTest, NestedNodesIntersectAndTheOuterOneStillClipsAfterTheInner)
{
    // The outer stencil spans x from 0 to 40 and the inner one from 24 to 64, so they share 24 to
    // 40.
    ClippingNode* outer = ClippingNode::create(rectStencil(0, 0, 40, 64));
    ClippingNode* inner = ClippingNode::create(rectStencil(24, 0, 64, 64));
    inner->addChild(fullRed());
    outer->addChild(inner, 0);
    // Both blue squares have order 1 and therefore draw after the inner node has closed. The first
    // lies outside the inner stencil and must show; the second lies inside the inner but outside
    // the outer one and must not.
    outer->addChild(layer(Color4B(0, 0, 255, 255), 4, 4, 8, 8), 1);
    outer->addChild(layer(Color4B(0, 0, 255, 255), 48, 4, 8, 8), 1);
    show(outer);
    EXPECT_EQ(pixelFromBottom(32, 32), kRed) << "inside both stencils";
    EXPECT_EQ(pixelFromBottom(16, 32), kClear) << "only in the outer one";
    EXPECT_EQ(pixelFromBottom(50, 32), kClear) << "only in the inner one";
    EXPECT_EQ(pixelFromBottom(8, 8), kBlue);
    EXPECT_EQ(pixelFromBottom(52, 8), kClear) << "the outer clipping holds after the inner node ends";
    EXPECT_EQ(ClippingNode::s_layer, -1);
}

TEST_F(GlClippingNodeTest, GlStateIsAsBeforeAfterTheNode)
{
    // One probe on either side of the nodes and one at the deepest level. The orders 0, 1 and 2
    // below fix the sequence in which their commands run.
    StateProbe* before = StateProbe::create();
    StateProbe* after = StateProbe::create();
    ClippingNode* outer = ClippingNode::create(rectStencil(0, 0, 40, 64));
    ClippingNode* inner = ClippingNode::create(rectStencil(24, 0, 64, 64));
    StateProbe* within = StateProbe::create();
    inner->addChild(within);
    outer->addChild(inner);
    Scene* scene = Scene::create();
    scene->addChild(before, 0);
    scene->addChild(outer, 1);
    scene->addChild(after, 2);
    director->replaceScene(scene);

    // An unusual state of somebody else's, with the stencil test on.
    glEnable(GL_STENCIL_TEST);
    // Function, reference, masks and two of the operations differ from GL's initial values, so a
    // node that went back to those instead of the state it found would be caught.
    glStencilFunc(GL_LEQUAL, 5, 0xF0);
    glStencilOp(GL_KEEP, GL_INCR, GL_DECR);
    glStencilMask(0x0F);
    director->mainLoop();
    const StencilState enabled = before->state;
    EXPECT_EQ(enabled.values[8], GL_TRUE);
    EXPECT_EQ(enabled.values[1], GLint(GL_LEQUAL));
    EXPECT_TRUE(after->state == before->state);
    // Levels count from 0, so the second one is 1.
    EXPECT_EQ(within->layer, 1) << "two levels deep";
    EXPECT_EQ(within->state.values[1], GLint(GL_EQUAL));
    // Each level owns one bit of the stencil buffer. The inner content must match its own bit and
    // the outer one's, 1 + 2 = 3, which is how the nested stencils intersect.
    EXPECT_EQ(within->state.values[2], 3) << "bits 0 and 1";
    EXPECT_EQ(after->layer, -1);

    // Second round with the same nodes, now with the test off beforehand: they must turn it off
    // again and not merely restore the function and masks.
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFFFFFFFF);
    director->mainLoop();
    EXPECT_EQ(before->state.values[8], GL_FALSE);
    EXPECT_TRUE(after->state == before->state);
}

TEST_F(GlClippingNodeTest, NestingBeyondTheStencilBitsIsRefusedWithALogLine)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // The depths below are chosen for 8 bits: eight levels use them all and the ninth finds none
    // left.
    ASSERT_EQ(bits, 8);
    for (int depth : {8, 9}) {
        SCOPED_TRACE(depth);
        // Made anew for each depth, so that a line logged in one round is not counted in the next.
        test::LogCapture logs;
        ClippingNode* outermost = nullptr;
        ClippingNode* innermost = nullptr;
        // Builds a chain from the outside in. Each new node goes into the one before it, and the
        // outermost is kept for the scene.
        for (int i = 0; i < depth; ++i) {
            ClippingNode* clipper = ClippingNode::create(rectStencil(0, 0, 64, 64));
            if (innermost)
                innermost->addChild(clipper);
            else
                outermost = clipper;
            innermost = clipper;
        }
        innermost->addChild(fullRed());
        // A sibling of the deepest level still draws inside the levels that fit.
        innermost->getParent()->addChild(layer(Color4B(0, 0, 255, 255), 0, 0, 8, 8), 1);
        StateProbe* after = StateProbe::create();
        Scene* scene = Scene::create();
        scene->addChild(outermost);
        scene->addChild(after, 1);
        director->replaceScene(scene);
        director->mainLoop();
        // With nine levels the innermost node has no bit, and its content is left out rather than
        // drawn unclipped.
        EXPECT_EQ(pixelFromBottom(32, 32), depth <= bits ? kRed : kClear);
        // The sibling belongs to the parent of the deepest node, which still has a bit at both
        // depths, so it shows either way.
        EXPECT_EQ(pixelFromBottom(4, 4), kBlue);
        EXPECT_EQ(logs.contains("stencil bits"), depth > bits);
        EXPECT_EQ(after->layer, -1);
        // The refused node must not upset the closing of the levels around it, so the state is
        // checked at both depths.
        EXPECT_EQ(after->state.values[8], GL_FALSE) << "the stencil test is off again";
        EXPECT_EQ(after->state.values[9], 4) << "colour writes are on again";
    }
}

TEST_F(GlClippingNodeTest, WithoutChildrenNothingIsQueuedAndWithoutStencilNothingIsMarked)
{
    ClippingNode* empty = ClippingNode::create(rectStencil(0, 0, 64, 64));
    show(empty);
    // A stencil alone is not worth any drawing: without children not even the commands that mark
    // it are queued.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
    EXPECT_EQ(pixelFromBottom(32, 32), kClear) << "the stencil is not drawn either";

    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        ClippingNode* bare = ClippingNode::create();
        bare->setInverted(inverted);
        bare->addChild(fullRed());
        show(bare);
        // With no stencil no pixel is marked, so plain clipping hides everything and inverted
        // clipping hides nothing.
        EXPECT_EQ(pixelFromBottom(32, 32), inverted ? kRed : kClear);
    }
}

// Counts the lifecycle calls it gets.
class LifecycleNode : public Node
{
public:
    static LifecycleNode* create()
    {
        auto* node = new LifecycleNode();
        node->init();
        node->autorelease();
        return node;
    }
    // Counts after the base class has done its part, so a count of 1 means that the call went all
    // the way through.
    void onEnter() override
    {
        Node::onEnter();
        ++enters;
    }
    void onExit() override
    {
        Node::onExit();
        ++exits;
    }
    int enters = 0;
    int exits = 0;
};

TEST_F(GlClippingNodeTest, StencilFollowsTheNodesLifecycleButNotSetStencil)
{
    LifecycleNode* first = LifecycleNode::create();
    LifecycleNode* second = LifecycleNode::create();
    ClippingNode* clipper = ClippingNode::create(first);
    // Called directly, without a scene, so that the counts come from this one call alone.
    clipper->onEnter();
    EXPECT_EQ(first->enters, 1);
    // One reference dates from creation and is given back by the autorelease pool later; the other
    // is the clipping node's.
    EXPECT_EQ(first->getReferenceCount(), 2u) << "the clipping node holds the stencil";
    clipper->setStencil(second);
    // Swapping the stencil on a running node moves the reference but calls neither onEnter nor
    // onExit. The old stencil therefore stays entered, and the new one later gets an onExit
    // without an onEnter before it.
    EXPECT_EQ(second->enters, 0);
    EXPECT_EQ(first->exits, 0);
    // The remaining reference is the pool's, which is why first can still be read here.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    clipper->onExit();
    EXPECT_EQ(second->exits, 1);
    clipper->setCameraMask(4);
    EXPECT_EQ(second->getCameraMask(), 4);
}

TEST_F(GlClippingNodeTest, RectangleClipsWithTheScissorUnlessDisabled)
{
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        ClippingRectangleNode* clipper = ClippingRectangleNode::create(Rect(16, 16, 32, 16));
        clipper->setClippingEnabled(enabled);
        clipper->addChild(fullRed());
        show(clipper);
        // The region spans x from 16 to 48 and y from 16 to 32. (20, 20) and (46, 30) lie near
        // opposite corners inside it; the next two points are above and to the lower left.
        EXPECT_EQ(pixelFromBottom(20, 20), kRed);
        EXPECT_EQ(pixelFromBottom(46, 30), kRed);
        EXPECT_EQ(pixelFromBottom(20, 40), enabled ? kClear : kRed);
        EXPECT_EQ(pixelFromBottom(8, 8), enabled ? kClear : kRed);
        // The scissor test must be off after the frame, or it would also cut whatever is drawn
        // next.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

TEST_F(GlClippingNodeTest, RectangleUnderAScaledParentClipsWhereItsChildrenDraw)
{
    Node* parent = Node::create();
    parent->setScale(2);
    ClippingRectangleNode* clipper = ClippingRectangleNode::create(Rect(0, 0, 8, 8));
    clipper->setPosition(8, 8); // the region is (16, 16) to (32, 32) on screen
    clipper->addChild(fullRed());
    parent->addChild(clipper);
    show(parent);
    // If the parent's scale were ignored, the region would be (8, 8) to (16, 16), and both of
    // these points would fall outside it.
    EXPECT_EQ(pixelFromBottom(17, 17), kRed);
    EXPECT_EQ(pixelFromBottom(30, 30), kRed);
    EXPECT_EQ(pixelFromBottom(14, 20), kClear);
    EXPECT_EQ(pixelFromBottom(34, 34), kClear);
}

// Once armed, the command it queues removes target from its parent, as a script's draw function can,
// and counts it. Like a script's drawing node, it keeps itself to the end of the frame.
class Remover : public Node
{
public:
    // The counter belongs to the caller and must live as long as commands of this node can run.
    static Remover* create(int* removals)
    {
        auto* node = new Remover();
        node->init();
        node->autorelease();
        node->_removals = removals;
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        command.init(_globalZOrder, transform, flags);
        command.func = [this]() {
            if (!target)
                return;
            // The target is cleared before the removal, because the pointer may dangle afterwards
            // and later frames run this command again. The early return above then keeps the count
            // at 1.
            Node* removed = target;
            target = nullptr;
            ++*_removals;
            removed->removeFromParent();
        };
        // The removal can free the subtree this node hangs in while its own command is running.
        // The extra reference, given back when the pool is cleared, keeps the command and the
        // captured this valid until then.
        retain();
        autorelease();
        renderer->addCommand(&command);
    }
    CustomCommand command;
    Node* target = nullptr;

private:
    int* _removals = nullptr;
};

// What a node must leave as it found it, besides the stencil state.
struct ViewState
{
    GLint frameBuffer = -1;
    GLint viewport[4] = {};
    GLboolean scissor = GL_TRUE;
    static ViewState read()
    {
        ViewState s;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.frameBuffer);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        s.scissor = glIsEnabled(GL_SCISSOR_TEST);
        return s;
    }
};

// Records the view state along with the stencil state, at the same moment.
class ViewProbe : public StateProbe
{
public:
    // The inherited create() would make a plain StateProbe.
    static ViewProbe* create()
    {
        auto* node = new ViewProbe();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        // The base class has already queued the command, but the renderer holds a pointer to it
        // and calls func later, so it can still be replaced here. The old function is copied into
        // the new one and called first. Since the base sets func afresh at each draw, the wrappers
        // do not pile up from frame to frame.
        StateProbe::draw(renderer, transform, flags);
        command.func = [this, read = command.func]() {
            read();
            view = ViewState::read();
        };
    }
    ViewState view;
};

// A node freed by something drawn inside it, between its opening and closing commands, still
// closes what it opened, there: the probes drawn before and after it find the same state.
TEST_F(GlClippingNodeTest, NodeFreedByADrawingInsideItClosesWhatItOpened)
{
    struct Built
    {
        Node* root;      // what the scene holds
        Node* removed;   // held by nothing but its parent
        Node* removerIn; // where the drawing that removes it is
        Node* probesIn;  // the probes' parent, where the removed node is at order 0
    };
    struct Case
    {
        const char* name;
        // Makes the nodes but leaves adding the root to the caller. The scene is passed in as the
        // place for the probes; the two rows whose outer node stays put them inside that node
        // instead.
        std::function<Built(Scene*)> build;
        // A render texture ends with the window's viewport, even inside another.
        bool sameViewport;
    };
    // The rows differ in what is open when the removal happens: the content phase, the stencil
    // phase, or a nested node. With an inner node still open, freeing the outer one means that
    // both have to close, in the right order.
    const Case cases[] = {
        {"clipping node, while its content draws",
         [](Scene* scene) {
             ClippingNode* clipper = ClippingNode::create(rectStencil(0, 0, 32, 32));
             return Built{clipper, clipper, clipper, scene};
         },
         true},
        {"clipping node, while its stencil draws",
         [](Scene* scene) {
             DrawNode* stencil = rectStencil(0, 0, 32, 32);
             ClippingNode* clipper = ClippingNode::create(stencil);
             clipper->addChild(fullRed());
             return Built{clipper, clipper, stencil, scene};
         },
         true},
        {"clipping node with another inside, freed from inside that one",
         [](Scene* scene) {
             ClippingNode* outer = ClippingNode::create(rectStencil(0, 0, 32, 64));
             ClippingNode* inner = ClippingNode::create(rectStencil(16, 0, 64, 64));
             outer->addChild(inner);
             return Built{outer, outer, inner, scene};
         },
         true},
        {"clipping node inside another, which stays",
         [](Scene*) {
             ClippingNode* outer = ClippingNode::create(rectStencil(0, 0, 32, 64));
             ClippingNode* inner = ClippingNode::create(rectStencil(16, 0, 64, 64));
             outer->addChild(inner);
             return Built{outer, inner, inner, outer};
         },
         true},
        {"clipping rectangle",
         [](Scene* scene) {
             ClippingRectangleNode* clipper = ClippingRectangleNode::create(Rect(0, 0, 32, 32));
             return Built{clipper, clipper, clipper, scene};
         },
         true},
        {"render texture with another inside, freed from inside that one",
         [](Scene* scene) {
             RenderTexture* outer = RenderTexture::create(32, 32);
             RenderTexture* inner = RenderTexture::create(16, 16);
             outer->setAutoDraw(true);
             inner->setAutoDraw(true);
             outer->addChild(inner);
             return Built{outer, outer, inner, scene};
         },
         true},
        {"render texture inside another, which stays",
         [](Scene*) {
             RenderTexture* outer = RenderTexture::create(32, 32);
             RenderTexture* inner = RenderTexture::create(16, 16);
             outer->setAutoDraw(true);
             inner->setAutoDraw(true);
             outer->addChild(inner);
             return Built{outer, inner, inner, outer};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever a row before left open, each row starts closed.
        ClippingNode::s_layer = -1;
        GL::enableStencilTest(false);
        GL::enableScissorTest(false);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        director->setViewport();
        Scene* scene = Scene::create();
        const Built built = c.build(scene);
        scene->addChild(built.root);
        int removals = 0;
        Remover* remover = Remover::create(&removals);
        built.removerIn->addChild(remover);
        ViewProbe* before = ViewProbe::create();
        ViewProbe* after = ViewProbe::create();
        // Orders -1 and 1 put the probes on either side of the removed node, and their parent is
        // not part of what is removed, so they survive it.
        built.probesIn->addChild(before, -1);
        built.probesIn->addChild(after, 1);
        director->replaceScene(scene);
        // A first frame with the remover unarmed. It shows the nodes drawing normally and lets the
        // autorelease pool drop its references, so that the parent is the last owner and the
        // removal really frees the node.
        director->mainLoop();

        // From the next frame on, built.removed dangles and must not be used.
        remover->target = built.removed;
        // In the first frame the closing has to happen although the node is gone; the second shows
        // that nothing is left over. The count stays at 1 in both because the remover clears its
        // target.
        for (const char* frame : {"the frame of the removal", "the frame after"}) {
            SCOPED_TRACE(frame);
            director->mainLoop();
            EXPECT_EQ(removals, 1);
            EXPECT_TRUE(after->state == before->state) << "stencil, depth and colour writes";
            EXPECT_EQ(after->layer, before->layer) << "clipping levels";
            EXPECT_EQ(after->view.frameBuffer, before->view.frameBuffer);
            EXPECT_EQ(after->view.scissor, before->view.scissor);
            if (c.sameViewport) {
                EXPECT_TRUE(std::equal(after->view.viewport, after->view.viewport + 4, before->view.viewport));
            }
        }
        // The probes are only compared with each other, so a level left open before both of them
        // would go unnoticed there; this checks the absolute value.
        EXPECT_EQ(ClippingNode::s_layer, -1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
