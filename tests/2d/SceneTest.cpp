/*
 * Checks a scene together with its cameras and lights. Nodes are built through their create calls
 * and added to a scene, which is either entered by hand or made current through the Director;
 * rendering it then lets probe nodes report which camera reached them. Cameras and lights belong
 * to the scene's lists only between entering and leaving it, so most tests depend on the scene
 * running before they look. The visiting camera is static state shared by Camera, the render
 * commands and the renderer, and some tests set it directly instead of rendering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/AmbientLight.h"
#include "2d/Camera.h"
#include "2d/DirectionLight.h"
#include "2d/PointLight.h"
#include "2d/Scene.h"
#include "2d/SpotLight.h"
#include "runtime/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "support/SceneGraphProbes.h"

using namespace kite;
using kite::test::ProbeNode;

namespace {

// Records which camera visits it, in order.
class CameraLogNode : public Node
{
public:
    // The node keeps only the pointer, so the vector must outlive every render that draws it.
    static CameraLogNode* create(std::vector<const Camera*>* log)
    {
        auto* node = new CameraLogNode();
        node->log = log;
        // All sixteen low mask bits are set, so a camera using one of those flags visits the node
        // and leaves an entry.
        node->setCameraMask(0xFFFF);
        node->autorelease();
        return node;
    }
    // The scene draws the node once for each camera that visits it, so one render appends one
    // entry per camera, in rendering order.
    void draw(Renderer*, const Mat4&, uint32_t) override { log->push_back(Camera::getVisitingCamera()); }
    std::vector<const Camera*>* log = nullptr;
};

class SceneTest : public kite::test::SceneGraphTest
{
protected:
    // Enters the scene without going through the Director. The caller gets no reference of its
    // own: the autorelease pool holds the scene, and clearing that pool ends it.
    Scene* runningScene()
    {
        Scene* scene = Scene::create();
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        return scene;
    }
    void render(Scene* scene) { scene->render(Director::getInstance()->getRenderer()); }
};

TEST_F(SceneTest, NewSceneHoldsOnlyItsDefaultCamera)
{
    Scene* scene = Scene::create();
    ASSERT_EQ(scene->getChildrenCount(), 1);
    Camera* camera = scene->getDefaultCamera();
    EXPECT_EQ(scene->getChildren().at(0), camera);
    EXPECT_EQ(camera->getDepth(), 0);
    EXPECT_TRUE(scene->getCameras().empty()); // cameras register when they enter
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_FLOAT_EQ(scene->getAnchorPoint().x, 0.5f);

    scene->onEnter();
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>{camera});
    EXPECT_EQ(camera->getScene(), scene);
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());

    Scene* sized = Scene::createWithSize(Size(480, 320));
    EXPECT_FLOAT_EQ(sized->getContentSize().width, 480);
    EXPECT_FLOAT_EQ(sized->getContentSize().height, 320);
}

TEST_F(SceneTest, CamerasRenderInDepthOrderAndInvisibleOnesAreSkipped)
{
    Scene* scene = runningScene();
    std::vector<const Camera*> visits;
    scene->addChild(CameraLogNode::create(&visits));

    Camera* perspective = Camera::createPerspective(60, 1.5f, 1, 100);
    // A perspective camera starts one step below the default camera's 0, so it renders first
    // unless its depth is changed.
    EXPECT_EQ(perspective->getDepth(), -1);
    Camera* first = Camera::createOrthographic(10, 10, -1, 1);
    Camera* second = Camera::createOrthographic(10, 10, -1, 1);
    Camera* hidden = Camera::createOrthographic(10, 10, -1, 1);
    first->setDepth(5);
    second->setDepth(5);
    hidden->setDepth(1);
    hidden->setVisible(false);
    scene->addChild(second); // equal depths keep the order they entered in
    scene->addChild(first);
    scene->addChild(hidden);
    scene->addChild(perspective);

    render(scene);
    // Sorted by depth this is -1, 0, 5, 5. The hidden camera has depth 1 and would have come third
    // if it were visible.
    EXPECT_EQ(visits, (std::vector<const Camera*>{perspective, scene->getDefaultCamera(), second, first}));
    // Rendering must put the static back to null, or code running between frames would still see
    // the last camera.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    visits.clear();
    // Changing the depth of a camera already registered has to reorder the scene's list: the
    // depths are now -5, -1, 0 and 5.
    first->setDepth(-5);
    render(scene);
    EXPECT_EQ(visits, (std::vector<const Camera*>{first, perspective, scene->getDefaultCamera(), second}));

    visits.clear();
    // Leaving the scene unregisters the camera, so of the four visible ones three still render.
    second->removeFromParent();
    render(scene);
    EXPECT_EQ(visits.size(), 3u);
}

TEST_F(SceneTest, CameraSeesOnlyNodesSharingItsFlag)
{
    Scene* scene = runningScene();
    Camera* other = Camera::createOrthographic(10, 10, -1, 1);
    // Flags are bits matched against a node's mask. The default camera answers to bit 1, so mask 2
    // reaches only this camera, while mask 3 (1 | 2) is drawn by both.
    other->setCameraFlag(2);
    other->setDepth(1);
    scene->addChild(other);
    auto* onlyOther = ProbeNode::create();
    onlyOther->setCameraMask(2);
    auto* both = ProbeNode::create();
    both->setCameraMask(3);
    scene->addChild(onlyOther);
    scene->addChild(both);

    render(scene);
    EXPECT_EQ(onlyOther->draws, 1);
    EXPECT_EQ(onlyOther->lastCamera, other);
    EXPECT_EQ(both->draws, 2);
}

TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCameraRendering)
{
    Scene* scene = runningScene();
    scene->addChild(Node::create());
    scene->addChild(Node::create());
    // The scene has three children here, its camera and two plain nodes. The camera must survive,
    // since without it nothing added later would be rendered.
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    // The camera must not have been taken out and left outside either: one that is not running
    // would be missing from the scene's camera list.
    EXPECT_TRUE(scene->getDefaultCamera()->isRunning());

    auto* probe = ProbeNode::create();
    scene->addChild(probe);
    render(scene);
    EXPECT_EQ(probe->lastCamera, scene->getDefaultCamera());
}

TEST_F(SceneTest, DefaultCameraOfTheRunningScene)
{
    // With no running scene there is no default camera to return. This has to be asked before the
    // Director is given a scene.
    EXPECT_EQ(Camera::getDefaultCamera(), nullptr);
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    // No main loop runs in this test, so the switch to the new scene is requested directly.
    director->setNextScene();
    EXPECT_EQ(Camera::getDefaultCamera(), scene->getDefaultCamera());
}

TEST_F(SceneTest, RendererMeasuresAgainstTheVisitingCamera)
{
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->setNextScene();
    Camera* other = Camera::createPerspective(60, 1, 1, 1000);
    other->setPosition3D(Vec3(0, 0, 100)); // looking down -Z
    scene->addChild(other);

    // 3D commands record how far in front of the visiting camera they lie.
    Mat4 model;
    Mat4::createTranslation(0, 0, -50, &model);
    CustomCommand command;
    // Stands in for what a render pass does, so that a command can be initialised on its own.
    Camera::_visitingCamera = other;
    command.init(0, model, RenderCommand::FLAGS_RENDER_AS_3D);
    // The camera sits at z = 100 facing -Z and the model at z = -50, so the distance ahead is 100
    // - (-50) = 150.
    EXPECT_FLOAT_EQ(command.getDepth(), 150);
    Camera::_visitingCamera = nullptr;
    command.init(0, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D); // no camera: the depth stays
    // The same command object is reused, so 150 is the value left by the first init, not a new
    // measurement.
    EXPECT_FLOAT_EQ(command.getDepth(), 150);
    // Without the 3D flag the depth is set to 0, even though the model matrix is still 50 units
    // away from the origin.
    command.init(0, model, 0);
    EXPECT_FLOAT_EQ(command.getDepth(), 0);

    // Only the default camera culls.
    Mat4 farAway;
    Mat4::createTranslation(50000, 0, 0, &farAway);
    Renderer* renderer = director->getRenderer();
    // The same far matrix and size go to both checks; only the visiting camera differs, so it
    // alone decides the result.
    Camera::_visitingCamera = scene->getDefaultCamera();
    EXPECT_FALSE(renderer->checkVisibility(farAway, Size(100, 100)));
    Camera::_visitingCamera = other;
    EXPECT_TRUE(renderer->checkVisibility(farAway, Size(100, 100)));
}

TEST_F(SceneTest, CameraOutlivingItsSceneForgetsIt)
{
    Camera* camera = Camera::createOrthographic(10, 10, -1, 1);
    // This reference keeps the camera alive past the scene and is given back by the release at the
    // end.
    camera->retain();
    {
        Scene* scene = runningScene();
        scene->addChild(camera);
        PoolManager::getInstance()->getCurrentPool()->clear(); // the scene dies while running
    }
    camera->setDepth(3); // must not reach the dead scene
    // The former parent is gone by now, so the call must not reach through a stale pointer to it.
    camera->removeFromParent();
    camera->release();
}

TEST_F(SceneTest, LightsRegisterWithTheirSceneWhileInIt)
{
    Scene* scene = runningScene();
    auto* holder = Node::create();
    auto* light = AmbientLight::create(Color3B(10, 20, 30));
    // The light sits one level below the scene's own child and is attached before that child
    // enters, so registration has to come from entering the tree, not from addChild on the scene.
    holder->addChild(light);
    scene->addChild(holder);
    EXPECT_EQ(scene->getLights().size(), 1u);
    light->onEnter(); // entering again does not add it twice
    EXPECT_EQ(scene->getLights().size(), 1u);
    // The light leaves along with its holder. One removal is enough to empty the list although
    // onEnter ran twice.
    holder->removeFromParent();
    EXPECT_TRUE(scene->getLights().empty());

    auto* loose = Node::create(); // a tree that is not a scene: registers nowhere
    auto* elsewhere = PointLight::create(Vec3(1, 2, 3), Color3B::WHITE, 50);
    loose->addChild(elsewhere);
    loose->onEnter();
    EXPECT_TRUE(scene->getLights().empty());
    loose->onExit();
}

TEST_F(SceneTest, LightsAreConfiguredByTheirCreate)
{
    auto* ambient = AmbientLight::create(Color3B(1, 2, 3));
    EXPECT_EQ(ambient->getLightType(), LightType::AMBIENT);
    EXPECT_EQ(ambient->getColor(), Color3B(1, 2, 3));
    EXPECT_FLOAT_EQ(ambient->getIntensity(), 1);
    EXPECT_EQ(ambient->getLightFlag(), 1u);
    EXPECT_TRUE(ambient->isEnabled());

    auto* point = PointLight::create(Vec3(1, 2, 3), Color3B::RED, 50);
    EXPECT_EQ(point->getLightType(), LightType::POINT);
    EXPECT_FLOAT_EQ(point->getPositionZ(), 3);
    EXPECT_FLOAT_EQ(point->getRange(), 50);

    // The two angles are in radians, inner before outer, followed by the range.
    auto* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(4, 5, 6), Color3B::BLUE, 0.25f, 0.75f, 80);
    EXPECT_EQ(spot->getLightType(), LightType::SPOT);
    EXPECT_FLOAT_EQ(spot->getCosInnerAngle(), std::cos(0.25f));
    EXPECT_FLOAT_EQ(spot->getCosOuterAngle(), std::cos(0.75f));
    // The cosine is kept in step with the angle, so the setter has to refresh both: it goes from
    // about 0.969 for 0.25 to about 0.878 for 0.5.
    spot->setInnerAngle(0.5f);
    EXPECT_FLOAT_EQ(spot->getInnerAngle(), 0.5f);
    EXPECT_FLOAT_EQ(spot->getCosInnerAngle(), std::cos(0.5f));
    EXPECT_FLOAT_EQ(spot->getRange(), 80);
    EXPECT_FLOAT_EQ(spot->getPosition().x, 4);
}

TEST_F(SceneTest, LightDirectionIsTheNegativeZAxis)
{
    // Each vector has length 1, for example 0.6² + 0.8² = 1, so the direction read back can be
    // compared without normalising. Straight down is the awkward case, because a turn about the
    // vertical axis does not change it.
    const Vec3 directions[] = {Vec3(0, 0, -1), Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0.6f, 0, 0.8f),
                               Vec3(0.48f, -0.6f, -0.64f)};
    for (const Vec3& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << ", " << d.z);
        auto* light = DirectionLight::create(d, Color3B::WHITE);
        EXPECT_EQ(light->getLightType(), LightType::DIRECTIONAL);
        // The direction is held as the node's rotation and read back from it, so this is a round
        // trip through angles and needs a tolerance.
        Vec3 got = light->getDirection();
        EXPECT_NEAR(got.x, d.x, 1e-5);
        EXPECT_NEAR(got.y, d.y, 1e-5);
        EXPECT_NEAR(got.z, d.z, 1e-5);
    }
    // A light facing -Z needs no turn at all, which fixes the reference pose that other directions
    // are rotated from.
    auto* straight = DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE);
    EXPECT_FLOAT_EQ(straight->getRotation3D().x, 0);
    EXPECT_FLOAT_EQ(straight->getRotation3D().y, 0);
    EXPECT_FLOAT_EQ(straight->getRotation3D().z, 0);

    // The world direction follows the parents.
    auto* parent = Node::create();
    // A quarter turn about Y carries (0, 0, -1) to (-1, 0, 0), while the light's own rotation
    // stays zero.
    parent->setRotation3D(Vec3(0, 90, 0));
    parent->addChild(straight);
    Vec3 world = straight->getDirectionInWorld();
    EXPECT_NEAR(world.x, -1, 1e-5);
    EXPECT_NEAR(world.z, 0, 1e-5);
    // Directions are set and read relative to the parent, so the parent's turn does not enter into
    // this check.
    straight->setDirection(Vec3(0, -1, 0));
    EXPECT_NEAR(straight->getDirection().y, -1, 1e-5);
}

} // namespace
