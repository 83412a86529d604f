/*
 * Checks which node ComRender builds from a scene entry (sprite, sheet frame, particle system,
 * tile map, layout or armature) and how that node joins and leaves the component's owner. The
 * render helper passes a named entry through a fresh component and returns the node as its base
 * type, and tests cast it to the type they expect. Tests that compare the two entry forms repeat
 * their body for JSON and binary. Sprite frames and armature data sit in shared caches, which
 * TearDown empties before the director goes.
 */
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include "2d/Node.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "editor/ComRender.h"
#include "editor/SerializeRecord.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/scene/SceneFixtures.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"
#include "ui/Widget.h"

using studio::ComRender;
using studio::SerializeRecord;

namespace {

class GlComRenderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlComRenderTest() : HeadlessDirectorFixture("com-render", 64, 64) {}
    void TearDown() override
    {
        // Both caches are emptied while the base fixture is still up, so no frame or armature from
        // one test can satisfy a lookup in the next.
        studio::ArmatureDataManager::destroyInstance();
        kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
        HeadlessDirectorFixture::TearDown();
    }

    // The node a fresh component makes of the entry, or null when serialize refuses it.
    kite::Node* render(kite::test::SceneEntries& entries, const char* name, ComRender** made = nullptr)
    {
        ComRender* component = ComRender::create();
        SerializeRecord record = entries.record(name);
        // Handed out before serialize runs, so the caller can inspect the component after a
        // refusal too.
        if (made)
            *made = component;
        if (!component->serialize(&record))
            return nullptr;
        // An accepted entry without a node would return null and look like a refusal to the
        // caller; this check tells the two apart.
        EXPECT_NE(component->getNode(), nullptr) << name;
        return component->getNode();
    }

    kite::test::SceneSearchPath scenePath;
};

} // namespace

TEST_F(GlComRenderTest, RegisteredByClassNameWithItsDefaultName)
{
    auto* render = dynamic_cast<ComRender*>(kite::ObjectFactory::getInstance()->createObject("ComRender"));
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getName(), "KTComRender");
    EXPECT_EQ(render->getNode(), nullptr);
}

TEST_F(GlComRenderTest, SpritesByTheirFileNames)
{
    const struct
    {
        const char* entry;
        int width; // 0: refused
        const char* name;
    } cases[] = {
        {"sprite_png", 8, "KTSprite"},
        {"sprite_ktz", 4, "ktz"},
        // A decodable image, refused for its name alone.
        {"sprite_jpg", 0, nullptr},
        {"sprite_missing", 0, nullptr},
        {"sprite_type2", 0, nullptr},
        {"no_file", 0, nullptr},
        {"no_class", 0, nullptr},
    };
    for (bool binary : {false, true}) {
        kite::test::SceneEntries entries(binary);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.entry) + " " + kite::test::formName(binary));
            ComRender* component = nullptr;
            auto* sprite = dynamic_cast<kite::Sprite*>(render(entries, c.entry, &component));
            if (c.width == 0) {
                EXPECT_EQ(sprite, nullptr);
                // The cast above also gives null for a node that is no sprite, so only the
                // component can show that nothing was made.
                EXPECT_EQ(component->getNode(), nullptr);
                continue;
            }
            ASSERT_NE(sprite, nullptr);
            // The width tells which image was loaded: 8 pixels for "sprite_png", 4 for
            // "sprite_ktz".
            EXPECT_EQ(sprite->getTexture()->getPixelsWide(), c.width);
            EXPECT_EQ(component->getName(), c.name);
        }
    }
}

TEST_F(GlComRenderTest, SheetFramesLoadWithTheTextureBesideThePlist)
{
    const std::string texture = kite::FileUtils::getInstance()->fullPathForFilename("ui/sheet.png");
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        // Emptied in each pass, or the binary entry would find the frame that the JSON one had
        // loaded and never need the plist.
        kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
        kite::test::SceneEntries entries(binary);
        auto* sprite = dynamic_cast<kite::Sprite*>(render(entries, "sprite_sheet"));
        ASSERT_NE(sprite, nullptr);
        EXPECT_NE(kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_frame.png"), nullptr);
        // The same texture object as the cache holds under the image's full path, not merely an
        // equal one.
        EXPECT_EQ(sprite->getTexture(), director->getTextureCache()->getTextureForKey(texture));
        EXPECT_EQ(sprite->getContentSize(), kite::Size(8, 8));
    }
    // Only sprites come from sheets.
    rapidjson::Document entry;
    // The last pass left "hero_frame.png" in the frame cache, so a missing frame cannot be the
    // reason for this refusal.
    entry.Parse(R"({"classname": "KTTMXTiledMap", "fileData": {"path": "hero_frame.png",
        "plistFile": "ui/sheet.plist", "resourceType": 1}})");
    SerializeRecord record;
    record.jsonValue = &entry;
    EXPECT_FALSE(ComRender::create()->serialize(&record));
}

TEST_F(GlComRenderTest, ParticleSystemSitsAtItsOwnersOrigin)
{
    const std::string plist = kite::FileUtils::getInstance()->fullPathForFilename("particle.plist");
    // Loaded without the component as a baseline. The list itself says (30, 40), so the (0, 0)
    // found below must come from ComRender and not from the file.
    const kite::Vec2 source = kite::ParticleSystemQuad::create(plist)->getPosition();
    ASSERT_FLOAT_EQ(source.x, 30) << "the list places its emitter away from the origin";
    ASSERT_FLOAT_EQ(source.y, 40);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        kite::test::SceneEntries entries(binary);
        auto* particles = dynamic_cast<kite::ParticleSystemQuad*>(render(entries, "particle"));
        ASSERT_NE(particles, nullptr);
        EXPECT_FLOAT_EQ(particles->getPosition().x, 0);
        EXPECT_FLOAT_EQ(particles->getPosition().y, 0);
    }
}

TEST_F(GlComRenderTest, MapsAndLayouts)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        kite::test::SceneEntries entries(binary);
        auto* map = dynamic_cast<kite::TMXTiledMap*>(render(entries, "map"));
        ASSERT_NE(map, nullptr);
        // Counted in tiles, not pixels.
        EXPECT_EQ(map->getMapSize(), kite::Size(2, 2));
        auto* widget = dynamic_cast<kite::ui::Widget*>(render(entries, "layout"));
        ASSERT_NE(widget, nullptr) << "read by the layout reader";
        EXPECT_EQ(widget->getContentSize(), kite::Size(40, 30));
        // Follows an accepted layout, so it is this entry and not the layout class that is
        // refused.
        EXPECT_EQ(render(entries, "layout_png"), nullptr);
    }
}

TEST_F(GlComRenderTest, ArmaturePlaysTheSelectedMovement)
{
    const struct
    {
        const char* entry;
        const char* movement; // null: stands still
    } cases[] = {
        {"armature_json", "walk"},
        {"armature_csb", "walk"},
        {"armature_still", nullptr},
    };
    for (bool binary : {false, true}) {
        kite::test::SceneEntries entries(binary);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.entry) + " " + kite::test::formName(binary));
            auto* armature = dynamic_cast<studio::Armature*>(render(entries, c.entry));
            ASSERT_NE(armature, nullptr);
            EXPECT_NE(armature->getBone("body"), nullptr) << "built from the file's first armature";
            ASSERT_NE(armature->getAnimation(), nullptr);
            // An entry with no movement still gets its armature and animation; it only stays
            // unstarted, with an empty movement ID.
            EXPECT_EQ(armature->getAnimation()->isPlaying(), c.movement != nullptr);
            EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), c.movement ? c.movement : "");
        }
        EXPECT_EQ(render(entries, "armature_xml"), nullptr) << "an armature file of no known extension";
        // A JSON armature file that does not parse is named in the log.
        kite::test::LogCapture log;
        // The capture is set up just before this call, so the message it finds belongs to this
        // file and not to the refused XML entry above.
        EXPECT_EQ(render(entries, "armature_broken"), nullptr);
        const std::string broken = kite::FileUtils::getInstance()->fullPathForFilename("broken.ExportJson");
        EXPECT_TRUE(log.contains("read json file[" + broken + "] error!")) << broken;
    }
}

TEST_F(GlComRenderTest, RenderNodeJoinsTheOwnerAndLeavesWithTheComponent)
{
    kite::Sprite* sprite = kite::Sprite::create(kite::test::sceneFixture("sprite.png"));
    ComRender* component = ComRender::create(sprite, "look");
    EXPECT_EQ(component->getName(), "look");
    EXPECT_EQ(component->getNode(), sprite);

    kite::Node* owner = kite::Node::create();
    // Holds the owner through the pool clear further down, so that the test decides when it is
    // destroyed.
    owner->retain();
    ASSERT_TRUE(owner->addComponent(component));
    EXPECT_EQ(sprite->getParent(), owner) << "a child at once, outside any scene";
    ASSERT_TRUE(owner->removeComponent(component));
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_TRUE(owner->getChildren().empty());

    // Destroying the owner takes the render node out too; the component still holds it.
    sprite->retain();
    // With its own references to sprite and component, the test can still examine both after the
    // owner is gone.
    component->retain();
    ASSERT_TRUE(owner->addComponent(component));
    // Taken while the pool and the owner still hold the sprite; both let go in the next two
    // statements, so the count has to fall.
    const unsigned held = sprite->getReferenceCount();
    // Takes the pool's reference from the owner, which makes the release below its last.
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    owner->release();
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_LT(sprite->getReferenceCount(), held);
    // Ends the component's hold on the sprite, leaving the test's retain as the single reference
    // counted next.
    component->setNode(nullptr);
    EXPECT_EQ(sprite->getReferenceCount(), 1u) << "only the test holds the sprite";
    component->release();
    sprite->release();
}

TEST_F(GlComRenderTest, DrawsWhereItsOwnerStands)
{
    kite::Scene* scene = kite::Scene::create();
    kite::Node* owner = kite::Node::create();
    owner->setPosition(20, 30);
    scene->addChild(owner);
    kite::test::SceneEntries entries(true);
    ComRender* component = ComRender::create();
    SerializeRecord record = entries.record("sprite_png");
    ASSERT_TRUE(component->serialize(&record));
    ASSERT_TRUE(owner->addComponent(component));
    director->runWithScene(scene);
    // One loop is enough to start the scene and draw it.
    director->mainLoop();
    // Centred on (20, 30), the 8-pixel sprite spans x from 16 to 24 and y from 26 to 34. Its
    // middle is opaque red, while the probes at y 36 and x 25 fall just outside and must have no
    // red.
    EXPECT_EQ(pixelFromBottom(20, 30), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(pixelFromBottom(20, 36)[0], 0) << "an 8-pixel sprite, centred";
    EXPECT_EQ(pixelFromBottom(25, 30)[0], 0);
}
