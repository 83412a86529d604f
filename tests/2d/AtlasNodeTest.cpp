/*
 * Checks how AtlasNode divides a texture into cells and how its colour and blending depend on
 * whether the texture is premultiplied. The fixture's helper builds the textures in memory through
 * the director's texture cache, so the base fixture's setup has to come first. No frame is drawn:
 * results are read straight from the nodes, which the tests make with new and release themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/AtlasNode.h"
#include "runtime/Director.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/DirectorRenderTestFixture.h"

using namespace kite;

namespace {

class GlAtlasNodeTest : public test::DirectorRenderTestFixture
{
protected:
    // Every byte is 0xFF, so the picture is opaque white and the premultiplied flag is what sets
    // two textures of one size apart. The caller does not own the returned texture.
    Texture2D* texture(const std::string& key, int width, int height, bool premultiplied)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
        Image* image = new Image();
        EXPECT_TRUE(
            image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), width, height, 8, premultiplied));
        Texture2D* made = director->getTextureCache()->addImage(image, key);
        image->release();
        return made;
    }
};

TEST_F(GlAtlasNodeTest, GridSizeComesFromTheTextureAndTheCell)
{
    // Cells that do not fit whole are not counted: 100 / 30 gives 3, with 10 pixels left over in
    // each direction.
    struct
    {
        int w, h, itemW, itemH, perRow, perColumn;
    } cases[] = {{256, 128, 16, 32, 16, 4}, {100, 100, 30, 30, 3, 3}};
    for (const auto& c : cases) {
        AtlasNode* node = new AtlasNode();
        ASSERT_TRUE(node->initWithTexture(texture("grid" + std::to_string(c.w), c.w, c.h, false), c.itemW, c.itemH, 5));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow);
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        EXPECT_EQ(node->getQuadsToDraw(), 5);
        node->release();
    }
    AtlasNode* empty = new AtlasNode();
    EXPECT_FALSE(empty->initWithTexture(texture("zero", 8, 8, false), 0, 4, 1)) << "an empty cell is refused";
    empty->release();
    EXPECT_EQ(AtlasNode::create("missing.png", 4, 4, 1), nullptr);
}

TEST_F(GlAtlasNodeTest, PremultipliedTexturesScaleTheColourByOpacity)
{
    AtlasNode* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(texture("pm", 8, 8, true), 4, 4, 1));
    EXPECT_TRUE(node->isOpacityModifyRGB());
    node->setOpacity(128);
    node->setColor(Color3B(200, 100, 50));
    // 200 * 128 / 255 is about 100.4, which becomes 100; the other two channels go to 50 and 25
    // the same way.
    EXPECT_EQ(node->getDisplayedColor(), Color3B(100, 50, 25));
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 50));
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(200, 100, 50)) << "the scaled colour follows the opacity";
    node->release();

    AtlasNode* plain = new AtlasNode();
    ASSERT_TRUE(plain->initWithTexture(texture("plain", 8, 8, false), 4, 4, 1));
    EXPECT_FALSE(plain->isOpacityModifyRGB());
    EXPECT_EQ(plain->getBlendFunc().src, BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
    plain->setOpacity(128);
    plain->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(plain->getDisplayedColor(), Color3B(200, 100, 50));
    plain->release();
}

} // namespace
