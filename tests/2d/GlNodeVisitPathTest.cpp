#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Ref.h"
#include "math/AffineTransform.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "platform/Image.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

using namespace kite;

namespace {

// Plain nodes and sprites are visited on a short path (a 2D product, no matrix stack); nodes of any
// subclass take the general one. These subclasses change nothing, so a scene built from them draws
// what the general path draws: the reference the short path must match pixel for pixel.
class ReferenceNode : public Node
{
public:
    static ReferenceNode* create()
    {
        return ktCreate(new ReferenceNode(), [](ReferenceNode* node) { return node->init(); });
    }
};

class ReferenceSprite : public Sprite
{
public:
    static ReferenceSprite* create(Texture2D* texture)
    {
        return ktCreate(new ReferenceSprite(), [texture](ReferenceSprite* s) { return s->initWithTexture(texture); });
    }
};

// Records, at each draw, whether the director's model-view matrix is the one the draw was handed.
class StackReader : public Node
{
public:
    static StackReader* create()
    {
        return ktCreate(new StackReader(), [](StackReader* node) { return node->init(); });
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        (void)renderer;
        (void)flags;
        const Mat4& top = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        seen.push_back(std::memcmp(top.m, transform.m, sizeof(top.m)) == 0);
    }
    std::vector<bool> seen;
};

// Four coloured quadrants, so that turns and flips show.
Texture2D* quadrantTexture()
{
    const int size = 8;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool right = x >= size / 2;
            const bool bottom = y >= size / 2;
            const unsigned char r = right ? 0 : 255;
            const unsigned char g = bottom ? 255 : 0;
            const unsigned char b = right && !bottom ? 255 : 60;
            pixels.insert(pixels.end(), {r, g, b, 255});
        }
    }
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), size, size, 8, false);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "visit-path-quadrants");
    image->release();
    return texture;
}

class GlNodeVisitPathTest : public test::HeadlessDirectorFixture
{
protected:
    GlNodeVisitPathTest() : HeadlessDirectorFixture("visit-path", 96, 96) {}

    std::vector<unsigned char> frame()
    {
        std::vector<unsigned char> pixels(96 * 96 * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }

    // The model-view matrix every quad command of the scene was given, in queue order. Visited right after a
    // frame, the flags are clean, so each draw receives what that frame computed; the commands are dropped.
    std::vector<Mat4> drawnModelViews(Scene* scene)
    {
        Renderer* renderer = director->getRenderer();
        scene->visit(renderer, scene->getNodeToParentTransform(), 0);
        std::vector<Mat4> seen;
        const RenderQueue& queue = renderer->getRenderQueue(0);
        for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group) {
            for (RenderCommand* command : queue.getSubQueue(static_cast<RenderQueue::QUEUE_GROUP>(group))) {
                if (command->getType() == RenderCommand::Type::QUAD_COMMAND)
                    seen.push_back(static_cast<QuadCommand*>(command)->getModelView());
            }
        }
        renderer->clean();
        return seen;
    }
};

// Bitwise equal, except that a zero may differ in sign (no vertex position shows it).
bool sameMatrix(const Mat4& a, const Mat4& b)
{
    for (int i = 0; i < 16; ++i) {
        const float x = a.m[i] + 0.f;
        const float y = b.m[i] + 0.f;
        if (std::memcmp(&x, &y, sizeof(x)) != 0)
            return false;
    }
    return true;
}

std::string describe(const Mat4& m)
{
    std::string text;
    for (float value : m.m) {
        char buffer[24];
        std::snprintf(buffer, sizeof(buffer), "%a ", static_cast<double>(value));
        text += buffer;
    }
    return text;
}

struct Makers
{
    std::function<Node*()> node;
    std::function<Sprite*()> sprite;
};

struct VisitCase
{
    const char* what;
    // Builds the tree under the scene; returns the steps run before the second and later frames.
    std::function<std::vector<std::function<void()>>(Scene*, const Makers&)> build;
};

std::vector<VisitCase> visitCases()
{
    return {
        {"a parent moved, turned, scaled, skewed, turned in 3D and back after its childless sprites were drawn",
         [](Scene* scene, const Makers& make) {
             Node* parent = make.node();
             parent->setPosition(30, 30);
             for (int i = 0; i < 3; ++i) {
                 Sprite* sprite = make.sprite();
                 sprite->setPosition(8.f + 14.f * static_cast<float>(i), 6.f * static_cast<float>(i));
                 parent->addChild(sprite, i - 1);
             }
             scene->addChild(parent);
             return std::vector<std::function<void()>>{
                 [parent] { parent->setPosition(20.5f, 11.25f); },
                 [parent] { parent->setRotation(30); },
                 [parent] { parent->setScale(1.5f, -0.75f); },
                 [parent] { parent->setSkewX(20); },
                 [parent] { parent->setRotation3D(Vec3(40, 25, 0)); },
                 [parent] {
                     parent->setRotation3D(Vec3(0, 0, 0));
                     parent->setSkewX(0);
                     parent->setScale(2.f, 0.5f);
                 },
                 [parent] { parent->setPosition(40, 60); },
             };
         }},
        {"sprites whose own transforms leave the short path, among plain ones",
         [](Scene* scene, const Makers& make) {
             Node* parent = make.node();
             parent->setPosition(3, 2);
             parent->setScale(1.25f);
             scene->addChild(parent);
             std::vector<Sprite*> sprites;
             for (int i = 0; i < 10; ++i) {
                 Sprite* sprite = make.sprite();
                 sprite->setPosition(10.f + 15.f * static_cast<float>(i % 5), 14.f + 30.f * static_cast<float>(i / 5));
                 parent->addChild(sprite);
                 sprites.push_back(sprite);
             }
             sprites[1]->setRotation(45);
             sprites[2]->setScale(-1.f, 2.f);
             sprites[3]->setRotation3D(Vec3(0, 60, 0));
             sprites[4]->setSkewY(25);
             sprites[5]->ignoreAnchorPointForPosition(true);
             sprites[6]->setAnchorPoint(Vec2(0, 0));
             sprites[7]->setPositionZ(12);
             sprites[8]->setAdditionalTransform(AffineTransform{1, 0.25f, 0, 1, 3, 0});
             Mat4 placed;
             Mat4::createTranslation(50, 70, 0, &placed);
             sprites[9]->setNodeToParentTransform(placed);
             return std::vector<std::function<void()>>{
                 [sprites] {
                     for (Sprite* sprite : sprites)
                         sprite->setScaleY(sprite->getScaleY() * 0.5f);
                 },
                 [sprites, parent] {
                     parent->setPosition(-4, 9);
                     sprites[6]->setPosition(70, 20);
                 },
                 [sprites] { sprites[9]->setPosition(30, 30); },
             };
         }},
        {"sprites turned, skewed, given a quaternion or an extra transform after frames drawn plain, moved, then set "
         "back",
         [](Scene* scene, const Makers& make) {
             std::vector<Sprite*> sprites;
             for (int i = 0; i < 10; ++i) {
                 Sprite* sprite = make.sprite();
                 sprite->setPosition(12.f + 18.f * static_cast<float>(i % 5), 20.f + 45.f * static_cast<float>(i / 5));
                 scene->addChild(sprite);
                 sprites.push_back(sprite);
             }
             auto moveAll = [sprites] {
                 for (Sprite* sprite : sprites)
                     sprite->setPosition(sprite->getPosition() + Vec2(1.5f, -2.f));
             };
             return std::vector<std::function<void()>>{
                 [sprites] {
                     Mat4 sheared;
                     sheared.m[4] = 0.5f;
                     Quaternion turned;
                     turned.z = 0.38268343f;
                     turned.w = 0.92387953f;
                     sprites[0]->setRotation(30);
                     sprites[1]->setSkewX(15);
                     sprites[2]->setSkewY(-10);
                     sprites[3]->setRotationSkewX(20);
                     sprites[4]->setRotationSkewY(-35);
                     sprites[5]->setRotation3D(Vec3(50, 0, 0));
                     sprites[6]->setRotationQuat(turned);
                     sprites[7]->setAdditionalTransform(AffineTransform{1, 0.25f, 0, 1, 3, 0});
                     sprites[8]->setAdditionalTransform(&sheared);
                     sprites[9]->setRotation(90);
                 },
                 moveAll,
                 [sprites] {
                     sprites[0]->setRotation(0);
                     sprites[1]->setSkewX(0);
                     sprites[2]->setSkewY(0);
                     sprites[3]->setRotationSkewX(0);
                     sprites[4]->setRotationSkewY(0);
                     sprites[5]->setRotation3D(Vec3(0, 0, 0));
                     sprites[6]->setRotationQuat(Quaternion());
                     sprites[7]->setAdditionalTransform(nullptr);
                     sprites[8]->setAdditionalTransform(nullptr);
                     // Turned on both axes alike: still a turn.
                     sprites[9]->setRotationSkewX(45);
                     sprites[9]->setRotationSkewY(45);
                 },
                 moveAll,
             };
         }},
        {"sprites with children: a moved sprite carries its child, a normalized position follows a resize",
         [](Scene* scene, const Makers& make) {
             Sprite* outer = make.sprite();
             outer->setPosition(30, 30);
             outer->setScale(2);
             Sprite* inner = make.sprite();
             inner->setPosition(12, 0);
             outer->addChild(inner);
             Node* box = make.node();
             box->setContentSize(Size(40, 40));
             box->setPosition(50, 50);
             Sprite* placed = make.sprite();
             placed->setNormalizedPosition(Vec2(0.5f, 0.25f));
             box->addChild(placed);
             scene->addChild(outer);
             scene->addChild(box);
             return std::vector<std::function<void()>>{
                 [outer] { outer->setPosition(40, 20); },
                 [inner] { inner->setRotation(90); },
                 [box] { box->setContentSize(Size(20, 60)); },
             };
         }},
    };
}

// Each frame of every case, drawn with plain nodes and sprites, must equal the same frame drawn the general
// way, and must show something; every sprite's draw must be handed the same model-view matrix, bit for bit,
// which a 96×96 picture alone could round away.
TEST_F(GlNodeVisitPathTest, PlainNodesDrawWhatTheGeneralVisitDraws)
{
    Texture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);
    texture->setAliasTexParameters();
    const Makers plain{[] { return Node::create(); }, [texture] { return Sprite::createWithTexture(texture); }};
    const Makers reference{[] { return ReferenceNode::create(); },
                           [texture] { return static_cast<Sprite*>(ReferenceSprite::create(texture)); }};
    for (const VisitCase& visitCase : visitCases()) {
        SCOPED_TRACE(visitCase.what);
        std::vector<std::vector<unsigned char>> frames[2];
        std::vector<std::vector<Mat4>> views[2];
        for (int pass = 0; pass < 2; ++pass) {
            Scene* scene = Scene::create();
            const auto steps = visitCase.build(scene, pass == 0 ? plain : reference);
            director->replaceScene(scene);
            director->mainLoop();
            frames[pass].push_back(frame());
            views[pass].push_back(drawnModelViews(scene));
            for (const auto& step : steps) {
                step();
                director->mainLoop();
                frames[pass].push_back(frame());
                views[pass].push_back(drawnModelViews(scene));
            }
        }
        ASSERT_EQ(frames[0].size(), frames[1].size());
        for (size_t i = 0; i < frames[0].size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            size_t drawn = 0;
            for (size_t p = 3; p < frames[1][i].size(); p += 4)
                drawn += frames[1][i][p] != 0 ? 1 : 0;
            EXPECT_GT(drawn, 50u) << "the frame shows the sprites";
            EXPECT_TRUE(frames[0][i] == frames[1][i]) << "plain nodes and sprites draw the same pixels";
            ASSERT_EQ(views[0][i].size(), views[1][i].size());
            EXPECT_FALSE(views[0][i].empty());
            for (size_t k = 0; k < views[0][i].size(); ++k) {
                EXPECT_TRUE(sameMatrix(views[0][i][k], views[1][i][k]))
                    << "sprite " << k << ": " << describe(views[0][i][k]) << "\n vs " << describe(views[1][i][k]);
            }
        }
    }
}

// The short path's product leaves out the terms that are products with exact zeros; the full product adds
// them, and -0 + +0 is +0. So a sprite mirrored in x under an upright parent is handed -0 at m[1] when its
// visit took the short path and +0 when it took the general one: the sign shows which path ran.
// For a plain sprite (views[0]) and a subclass one (views[1]), both mirrored in x: only the plain one took the
// short path.
void expectOnlyThePlainSpriteTookTheShortPath(const std::vector<Mat4>& views)
{
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].m[1], 0.f);
    EXPECT_TRUE(std::signbit(views[0].m[1])) << "the plain sprite was visited on the short path";
    EXPECT_FALSE(std::signbit(views[1].m[1])) << "the subclass sprite was visited the general way";
}

TEST_F(GlNodeVisitPathTest, ChildlessPlainSpritesUnderAPlainParentTakeTheShortPath)
{
    Texture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setPosition(10, 10);
    scene->addChild(parent);
    Sprite* plain = Sprite::createWithTexture(texture);
    ReferenceSprite* reference = ReferenceSprite::create(texture);
    for (Sprite* sprite : {plain, static_cast<Sprite*>(reference)}) {
        sprite->setPosition(30, 40);
        sprite->setScaleX(-1.f);
        parent->addChild(sprite);
    }
    director->replaceScene(scene);
    director->mainLoop();
    plain->setPosition(31, 40);
    reference->setPosition(31, 40);
    director->mainLoop();

    const std::vector<Mat4> views = drawnModelViews(scene);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_TRUE(sameMatrix(views[0], views[1]));
    expectOnlyThePlainSpriteTookTheShortPath(views);
}

// Whether a matrix does more than scale and move: an entry off the diagonal of its 3×3 part.
bool turnsOrSkews(const Mat4& m)
{
    for (int i : {1, 2, 4, 6, 8, 9}) {
        if (m.m[i] != 0.f)
            return true;
    }
    return false;
}

// The visit knows a node that only scales and moves by a bit its setters keep. Each setter that turns, skews or
// adds a transform must clear it on a sprite already drawn (else the sprite would be drawn unturned, on either
// path, both reading the bit) and set it again when the turn is undone.
TEST_F(GlNodeVisitPathTest, TurnsAndSkewsSetOnDrawnSpritesShowAndGoAgain)
{
    Texture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);
    struct ShapeCase
    {
        const char* what;
        std::function<void(Sprite*)> turn;
        std::function<void(Sprite*)> undo;
    };
    Quaternion quarterTurn;
    quarterTurn.z = 0.38268343f;
    quarterTurn.w = 0.92387953f;
    const std::vector<ShapeCase> cases = {
        {"rotation", [](Sprite* s) { s->setRotation(30); }, [](Sprite* s) { s->setRotation(0); }},
        {"skew x", [](Sprite* s) { s->setSkewX(15); }, [](Sprite* s) { s->setSkewX(0); }},
        {"skew y", [](Sprite* s) { s->setSkewY(-10); }, [](Sprite* s) { s->setSkewY(0); }},
        {"rotation skew x", [](Sprite* s) { s->setRotationSkewX(20); }, [](Sprite* s) { s->setRotationSkewX(0); }},
        {"rotation skew y", [](Sprite* s) { s->setRotationSkewY(-35); }, [](Sprite* s) { s->setRotationSkewY(0); }},
        {"3D rotation", [](Sprite* s) { s->setRotation3D(Vec3(50, 0, 0)); },
         [](Sprite* s) { s->setRotation3D(Vec3(0, 0, 0)); }},
        {"quaternion", [quarterTurn](Sprite* s) { s->setRotationQuat(quarterTurn); },
         [](Sprite* s) { s->setRotationQuat(Quaternion()); }},
        {"affine additional transform",
         [](Sprite* s) {
             s->setAdditionalTransform(AffineTransform{1, 0.25f, 0, 1, 3, 0});
         },
         [](Sprite* s) { s->setAdditionalTransform(nullptr); }},
        {"matrix additional transform",
         [](Sprite* s) {
             Mat4 sheared;
             sheared.m[4] = 0.5f;
             s->setAdditionalTransform(&sheared);
         },
         [](Sprite* s) { s->setAdditionalTransform(nullptr); }},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        Sprite* plain = Sprite::createWithTexture(texture);
        ReferenceSprite* reference = ReferenceSprite::create(texture);
        plain->setPosition(30, 48);
        reference->setPosition(66, 48);
        scene->addChild(plain);
        scene->addChild(reference);
        director->replaceScene(scene);
        director->mainLoop();
        const std::vector<unsigned char> before = frame();

        for (Sprite* sprite : {plain, static_cast<Sprite*>(reference)})
            c.turn(sprite);
        director->mainLoop();
        const std::vector<unsigned char> turned = frame();
        std::vector<Mat4> views = drawnModelViews(scene);
        ASSERT_EQ(views.size(), 2u);
        EXPECT_TRUE(turnsOrSkews(views[0])) << "plain sprite: " << describe(views[0]);
        EXPECT_TRUE(turnsOrSkews(views[1])) << "subclass sprite: " << describe(views[1]);
        EXPECT_TRUE(turned != before) << "the turn shows";

        for (Sprite* sprite : {plain, static_cast<Sprite*>(reference)})
            c.undo(sprite);
        director->mainLoop();
        views = drawnModelViews(scene);
        ASSERT_EQ(views.size(), 2u);
        EXPECT_FALSE(turnsOrSkews(views[0])) << "plain sprite: " << describe(views[0]);
        EXPECT_FALSE(turnsOrSkews(views[1])) << "subclass sprite: " << describe(views[1]);
        EXPECT_TRUE(frame() == before) << "undone, the frame is the first one again";

        // Undone, the plain sprite takes the short path again: mirrored, it gets -0 where the full product
        // gives +0.
        for (Sprite* sprite : {plain, static_cast<Sprite*>(reference)})
            sprite->setScaleX(-1.f);
        director->mainLoop();
        expectOnlyThePlainSpriteTookTheShortPath(drawnModelViews(scene));
    }
}

// Nodes that read the director's matrix stack in their draw find their own matrix there, whether they sit next
// to sprites that skip the stack, below such a sprite, or draw after sprite children of their own.
TEST_F(GlNodeVisitPathTest, DrawsThatReadTheMatrixStackFindTheirOwnMatrixAmongSprites)
{
    Texture2D* texture = quadrantTexture();
    ASSERT_NE(texture, nullptr);
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setPosition(10, 10);
    scene->addChild(parent);
    std::vector<StackReader*> readers;
    for (int i = 0; i < 3; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(20.f * static_cast<float>(i), 5);
        parent->addChild(sprite);
        StackReader* reader = StackReader::create();
        reader->setPosition(7, 7.f * static_cast<float>(i + 1));
        parent->addChild(reader);
        readers.push_back(reader);
    }
    // Below a sprite that has children.
    Sprite* holder = Sprite::createWithTexture(texture);
    holder->setPosition(40, 40);
    StackReader* below = StackReader::create();
    below->setPosition(3, 4);
    holder->addChild(below);
    parent->addChild(holder);
    readers.push_back(below);
    // Drawn after sprite children of its own that come first in z order.
    StackReader* after = StackReader::create();
    after->setPosition(50, 20);
    for (int i = 0; i < 2; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(4.f * static_cast<float>(i), 2);
        after->addChild(sprite, -1);
    }
    parent->addChild(after);
    readers.push_back(after);

    director->replaceScene(scene);
    director->mainLoop();
    parent->setPosition(12, 14);
    director->mainLoop();
    for (size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE("reader " + std::to_string(i));
        ASSERT_EQ(readers[i]->seen.size(), 2u);
        EXPECT_TRUE(readers[i]->seen[0]);
        EXPECT_TRUE(readers[i]->seen[1]);
    }
}

} // namespace
