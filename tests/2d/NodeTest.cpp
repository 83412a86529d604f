/*
 * Pins down how a Node tree behaves: drawing order, visits, cached transforms, child lookup,
 * pattern search, removal and camera masks. Visits start at a root with an identity parent matrix,
 * and ProbeNode children record their name, the flags they were given and the place they were
 * drawn at. Tests with several similar inputs keep them in tables whose rows run under
 * SCOPED_TRACE, so a failure names its row. Nodes come from create() with a reference owned by the
 * autorelease pool, so a test retains a node that has to outlive its parent or the pool.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "2d/Camera.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "runtime/Director.h"
#include "runtime/RuntimeUtils.h"
#include "support/LogCapture.h"
#include "support/PrintCase.h"
#include "support/SceneGraphProbes.h"

using namespace kite;
using kite::test::ProbeNode;

namespace {

class NodeTest : public kite::test::SceneGraphTest
{
protected:
    // Visits the tree from the root the way a scene does, with no camera visiting.
    void visit(Node* root) { root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0); }

    // Probes get a pointer to this list and append their name when they draw, so its order is the
    // drawing order. Clear it between visits that are compared separately.
    std::vector<std::string> log;
};

struct DrawOrderCase
{
    const char* name;
    std::vector<std::pair<std::string, int>> children; // name and local Z, in the order added
    // Runs after a first visit that has sorted the children; nullptr leaves it empty, and then the
    // first visit itself is compared.
    std::function<void(std::map<std::string, ProbeNode*>&, Node* parent)> change;
    std::vector<std::string> expected; // "P" is the parent
};
KITE_PRINT_CASE_BY_NAME(DrawOrderCase)

TEST_F(NodeTest, DrawOrderFollowsLocalZThenArrival)
{
    const DrawOrderCase cases[] = {
        {"equal Z in the order added", {{"a", 0}, {"b", 0}, {"c", 0}}, nullptr, {"P", "a", "b", "c"}},
        {"negative Z before the parent, zero after", {{"a", 1}, {"b", -1}, {"c", 0}}, nullptr, {"b", "P", "c", "a"}},
        {"negative ties by arrival", {{"a", -2}, {"b", -1}, {"c", -2}}, nullptr, {"a", "c", "b", "P"}},
        {"reorder with the same Z moves a child after its equals",
         {{"a", 0}, {"b", 0}, {"c", 0}},
         [](auto& n, Node* parent) { parent->reorderChild(n["a"], 0); },
         {"P", "b", "c", "a"}},
        {"Z changed from 1 to -1 draws before the parent",
         {{"a", 1}, {"b", 0}},
         [](auto& n, Node*) { n["a"]->setLocalZOrder(-1); },
         {"a", "P", "b"}},
        {"unchanged Z keeps the place",
         {{"a", 0}, {"b", 0}},
         [](auto& n, Node*) { n["a"]->setLocalZOrder(0); },
         {"P", "a", "b"}},
        {"addChild with a Z overrides the child's own",
         {{"a", 0}},
         [](auto& n, Node* parent) {
             // Takes the list from a, so that the new node reports into the same log.
             auto* late = ProbeNode::create("late", n["a"]->log);
             late->setLocalZOrder(5);
             // The -3 replaces the 5 set above, so late draws before the parent instead of after
             // a.
             parent->addChild(late, -3);
             n["late"] = late;
         },
         {"late", "P", "a"}},
    };
    for (const DrawOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto* parent = ProbeNode::create("P", &log);
        std::map<std::string, ProbeNode*> nodes;
        for (const auto& [name, z] : c.children) {
            nodes[name] = ProbeNode::create(name, &log);
            parent->addChild(nodes[name], z);
        }
        visit(parent); // sorts once before any change
        if (c.change) {
            c.change(nodes, parent);
            log.clear();
            visit(parent);
        }
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(NodeTest, InvisibleNodeSkipsItsSubtreeAndRedrawsWhereItMovedMeanwhile)
{
    auto* parent = ProbeNode::create("P", &log);
    auto* child = ProbeNode::create("c", &log);
    parent->addChild(child);
    parent->setPosition(10, 0);
    parent->setVisible(false);
    visit(parent);
    EXPECT_TRUE(log.empty());

    // Moves from 10 to 30 while nothing is drawn; the child sits at 0 in its parent, so it has to
    // draw at 30.
    parent->setPosition(30, 0);
    parent->setVisible(true);
    visit(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"P", "c"}));
    EXPECT_FLOAT_EQ(child->drawnAt().x, 30);
}

TEST_F(NodeTest, NodeOutsideTheCameraMaskKeepsItsDirtyStateForTheNextCamera)
{
    auto* other = Camera::createOrthographic(100, 100, -10, 10);
    other->setCameraFlag(2);
    auto* parent = ProbeNode::create("P", &log);
    auto* child = ProbeNode::create("c", &log);
    // The camera above has flag 2. Mask 3 shares that bit, while the parent keeps the default mask
    // 1 and does not, so that camera sees the child but not the parent.
    child->setCameraMask(3, false); // seen by both cameras
    child->setPosition(1, 0);
    parent->addChild(child);
    parent->setPosition(10, 0);
    visit(parent); // no camera visiting: everything visitable
    EXPECT_FLOAT_EQ(child->drawnAt().x, 11);

    parent->setPosition(50, 0);
    log.clear();
    // A static that visits consult: it has to go back to nullptr, or the next visit here would be
    // filtered by this camera too.
    Camera::_visitingCamera = other;
    visit(parent);
    Camera::_visitingCamera = nullptr;
    // The parent is skipped, the child still draws, with the parent's previous matrix.
    EXPECT_EQ(log, std::vector<std::string>{"c"});
    EXPECT_FLOAT_EQ(child->drawnAt().x, 11);

    log.clear();
    // Without a camera both draw again, and the move to 50, held back until now, reaches the
    // child: 50 + 1 = 51.
    visit(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"P", "c"}));
    EXPECT_FLOAT_EQ(child->drawnAt().x, 51);
}

TEST_F(NodeTest, CleanVisitKeepsMatricesAndDirtyPathRecomputesBelowIt)
{
    auto* root = ProbeNode::create("root");
    auto* a = ProbeNode::create("a");
    auto* b = ProbeNode::create("b");
    root->addChild(a);
    a->addChild(b);
    b->setPosition(1, 2);
    visit(root);
    EXPECT_EQ(b->lastFlags & Node::TRANSFORM_CHANGED_FLAG, Node::TRANSFORM_CHANGED_FLAG);

    visit(root);
    // Nothing changed since the last visit, so the flags are empty and the child still draws where
    // it did.
    EXPECT_EQ(b->lastFlags, 0u);
    EXPECT_FLOAT_EQ(b->drawnAt().y, 2);

    a->setPosition(0, 10); // dirties everything below a
    visit(root);
    // Changes travel down and not up: root stays clean while b gets the flag through a and draws
    // at 10 + 2 = 12.
    EXPECT_EQ(root->lastFlags, 0u);
    EXPECT_EQ(b->lastFlags & Node::TRANSFORM_CHANGED_FLAG, Node::TRANSFORM_CHANGED_FLAG);
    EXPECT_FLOAT_EQ(b->drawnAt().y, 12);

    // The size of b itself does not change; the flag reaches it from its parent.
    a->setContentSize(Size(5, 5));
    visit(root);
    EXPECT_EQ(b->lastFlags & Node::CONTENT_SIZE_CHANGED_FLAG, Node::CONTENT_SIZE_CHANGED_FLAG);
}

TEST_F(NodeTest, LookupsByTagAndName)
{
    auto* parent = Node::create();
    auto* unnamed = Node::create();
    auto* item = Node::create();
    auto* twin = Node::create();
    parent->addChild(item, 0, "item");
    parent->addChild(unnamed, 0, 7);
    parent->addChild(twin, 0, "item");
    EXPECT_EQ(parent->getChildByName("item"), item); // the first one in list order
    EXPECT_EQ(parent->getChildByName(""), unnamed);  // names are empty until set
    EXPECT_EQ(parent->getChildByName("ite"), nullptr);
    EXPECT_EQ(parent->getChildByTag(7), unnamed);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    EXPECT_EQ(item->getTag(), -1);

    // addChild with a tag keeps the name; with a Z only, the child keeps its own name.
    auto* named = Node::create();
    named->setName("kept");
    parent->addChild(named, 2, 9);
    EXPECT_EQ(named->getName(), "kept");
    auto* second = Node::create();
    second->setName("own");
    parent->addChild(second, 3);
    EXPECT_EQ(parent->getChildByName("own"), second);

    parent->removeChildByTag(8); // nothing
    parent->removeChildByName("nothing");
    // Both removals found no match and left item, unnamed, twin, named and second in place.
    EXPECT_EQ(parent->getChildrenCount(), 5);
    // Takes out the first match alone, so the second node of that name is found from now on.
    parent->removeChildByName("item");
    EXPECT_EQ(parent->getChildByName("item"), twin);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(unnamed->getParent(), nullptr);
}

// A tree whose nodes are told apart by tag:
//   root
//    +- a(1)   +- b(2), Item(3)
//    +- Item(4) +- Item(5)
//    +- Item1(6) +- a(7)
//    +- ""(8)   +- ""(9) +- ""(10)
struct PatternCase
{
    const char* name;
    std::string pattern;
    std::vector<int> expected; // tags, in the order the callback saw them
    // What the callback returns: true ends the search at the node just reported.
    bool stopAtFirst;
};
KITE_PRINT_CASE_BY_NAME(PatternCase)

TEST_F(NodeTest, EnumerateChildrenPatterns)
{
    auto* root = Node::create();
    auto add = [](Node* parent, const char* name, int tag) {
        Node* n = Node::create();
        n->setName(name);
        n->setTag(tag);
        parent->addChild(n);
        return n;
    };
    Node* a = add(root, "a", 1);
    add(a, "b", 2);
    add(a, "Item", 3);
    Node* item = add(root, "Item", 4);
    add(item, "Item", 5);
    Node* item1 = add(root, "Item1", 6);
    add(item1, "a", 7);
    Node* e1 = add(root, "", 8);
    Node* e2 = add(e1, "", 9);
    add(e2, "", 10);

    const PatternCase cases[] = {
        {"whole-name match only", "Item", {4}, false},
        {"recursive: this level first, then depth first", "//Item", {4, 3, 5}, false},
        {"recursive stops at the first true", "//Item", {4}, true},
        {"a level per slash", "a/b", {2}, false},
        {"regular expression per level", "Item.*/.*", {5, 7}, false},
        {"a trailing /.. goes one level up", "a/..", {7}, false},
        {"two slashes alone are three empty levels", "//", {10}, false},
        {"star alone does not compile", "*", {}, false},
        {"unbalanced bracket does not compile", "[", {}, false},
        {"invalid level after a valid one", "a/(", {}, false},
        {"recursive invalid pattern", "//+", {}, false},
        {"no match", "nothing", {}, false},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> seen;
        // A pattern that does not compile has to end in no callback at all, and not in an
        // exception reaching the caller.
        EXPECT_NO_THROW(root->enumerateChildren(c.pattern, [&](Node* n) {
            seen.push_back(n->getTag());
            return c.stopAtFirst;
        }));
        EXPECT_EQ(seen, c.expected);
    }

    // The same search through the utility collects everything, never stopping early.
    std::vector<int> found;
    for (Node* n : utils::findChildren(*root, "//Item"))
        found.push_back(n->getTag());
    EXPECT_EQ(found, (std::vector<int>{4, 3, 5}));
    EXPECT_TRUE(utils::findChildren(*root, "(").empty());
}

TEST_F(NodeTest, RemovingDetachesAndReleases)
{
    auto* parent = Node::create();
    auto* child = Node::create();
    // Keeps the child alive through the removals, so that its parent and count can still be read.
    child->retain();
    parent->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 3u); // pool, test, parent
    child->removeFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 2u);
    child->removeFromParent();  // without a parent: nothing
    parent->removeChild(child); // not a child: nothing

    parent->addChild(child);
    parent->addChild(Node::create());
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

TEST_F(NodeTest, DestroyedParentLeavesSurvivingChildrenWithoutParent)
{
    auto* parent = Node::create();
    auto* child = Node::create();
    child->retain();
    parent->addChild(child);
    // Drops the pool's references. The parent had no other and is destroyed, which releases the
    // child too; the test's own reference keeps the child alive, and its parent pointer must not
    // be left dangling.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

TEST_F(NodeTest, GetSceneFindsTheRootScene)
{
    auto* scene = Scene::create();
    auto* a = Node::create();
    auto* b = Node::create();
    scene->addChild(a);
    a->addChild(b);
    // The scene does not count itself, while b finds it two levels up.
    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(b->getScene(), scene);
    auto* plainRoot = Node::create();
    auto* leaf = Node::create();
    plainRoot->addChild(leaf);
    EXPECT_EQ(leaf->getScene(), nullptr);
    EXPECT_EQ(plainRoot->getScene(), nullptr);
}

TEST_F(NodeTest, CameraMaskReachesTheSubtreeOnlyWhenAsked)
{
    auto* parent = Node::create();
    auto* child = Node::create();
    auto* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    // False stops at the parent, so the grandchild keeps the default mask 1; the call without a
    // second argument reaches two levels down.
    parent->setCameraMask(4, false);
    EXPECT_EQ(parent->getCameraMask(), 4);
    EXPECT_EQ(grandchild->getCameraMask(), 1);
    parent->setCameraMask(2);
    EXPECT_EQ(grandchild->getCameraMask(), 2);
}

TEST_F(NodeTest, DescriptionsAndDefaults)
{
    auto* node = Node::create();
    node->setTag(5);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 5");
    EXPECT_EQ(node->getZOrder(), 0);
    node->setZOrder(3);
    EXPECT_EQ(node->getLocalZOrder(), 3);
    node->setGlobalZOrder(2.5f);
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 2.5f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    EXPECT_EQ(node->getOpacity(), 255);
}

} // namespace

namespace {

TEST_F(NodeTest, NullChildIsRefusedByEveryAddChildForm)
{
    // Has to exist before the calls it records; one line per refused call gives the 4 below.
    kite::test::LogCapture logs;
    Node* parent = Node::create();
    parent->addChild(nullptr);
    parent->addChild(nullptr, 3);
    parent->addChild(nullptr, 3, 7);
    parent->addChild(nullptr, 3, std::string("n"));
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(logs.lines().size(), 4u);
    EXPECT_TRUE(logs.contains("the child is null"));
}

} // namespace
