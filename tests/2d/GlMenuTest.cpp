/*
 * Drives menus and their items through a headless 480 × 320 window and checks what each touch,
 * state change or layout leads to. Touch tests enter through the view, so they pass through the
 * event dispatcher before a menu sees them; item and layout tests call the objects directly. Most
 * touch tests share one log: item callbacks, and a listener lying behind the menus, append to it,
 * so its order shows who took each touch. A menu has to be in the scene and a frame has to run
 * before touches are sent to it. Tests about script events install a recording engine before
 * making the items meant to send them.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/Menu.h"
#include "2d/MenuItemFont.h"
#include "2d/MenuItemImage.h"
#include "2d/MenuItemLabel.h"
#include "2d/MenuItemSprite.h"
#include "2d/MenuItemToggle.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/Refusal.h"
#include "base/ScriptEngineManager.h"
#include "runtime/EventDispatcher.h"
#include "support/TestScriptEngine.h"

using namespace kite;

namespace {

// The tests write positions derived from this size as plain numbers: (240, 160) is the centre, and
// a layout is expected to report Size(480, 320). Changing either constant means reworking those
// numbers too.
constexpr int kWidth = 480;
constexpr int kHeight = 320;

// A plain node of a given size, for items whose look does not matter.
Node* box(float width, float height)
{
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    return node;
}

// A sprite item over a sized node that logs its activations.
MenuItemSprite* item(const std::string& name, std::vector<std::string>* log, float width = 100.f, float height = 40.f)
{
    // The name is copied into the callback but the log is held by pointer, so the log has to
    // outlive the item. The fixture's own log does. With no selected or disabled look given, the
    // box stands for every state.
    return MenuItemSprite::create(box(width, height), nullptr, nullptr,
                                  [log, name](Ref*) { log->push_back("activate " + name); });
}

using XY = std::pair<float, float>;

// Turns a point into a pair, which compares with plain float equality, so the layout tests expect
// exact coordinates, not near ones.
XY xy(const Vec2& point)
{
    return {point.x, point.y};
}

Vector<MenuItem*> listOf(std::initializer_list<MenuItem*> items)
{
    Vector<MenuItem*> list;
    for (MenuItem* entry : items)
        list.pushBack(entry);
    return list;
}

// The menu returned is in no scene. The layout tests use it like that, since positions are
// computed without a frame being drawn.
Menu* menuOf(std::initializer_list<MenuItem*> items)
{
    return Menu::createWithArray(listOf(items));
}

// A label item with a callback, as the script bindings make them.
class CallbackLabelItem : public MenuItemLabel
{
public:
    static CallbackLabelItem* create(Node* label, const ktMenuCallback& callback)
    {
        return ktCreate(new CallbackLabelItem(),
                        [&](CallbackLabelItem* made) { return made->initWithLabel(label, callback); });
    }
};

// Menus in a running scene of a 480 × 320 headless view; touches go in through the view in GL
// coordinates (origin bottom left).
class GlMenuTest : public test::HeadlessDirectorFixture
{
protected:
    GlMenuTest() : HeadlessDirectorFixture("menus", kWidth, kHeight) {}

    void SetUp() override
    {
        // The base set-up comes first because the lines below use the director. The scene is then
        // started and given one frame before anything is added to it.
        HeadlessDirectorFixture::SetUp();
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        // Whatever the menus leave through reaches this listener, drawn behind everything.
        behind = Node::create();
        behind->setContentSize(Size(kWidth, kHeight));
        scene->addChild(behind, -10);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // Logs on the beginning of a touch alone, so a whole tap that reaches it adds one
        // "behind", and moves and releases add nothing. An empty log after a press therefore also
        // shows that a menu claimed it.
        listener->onTouchBegan = [this](Touch*, Event*) {
            log.push_back("behind");
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, behind);
        // Counted after the listener's node was added, so a test that removes its menu can compare
        // against this number and find the scene back where it started.
        sceneChildren = scene->getChildrenCount();
    }
    void TearDown() override
    {
        // Ends touches that a test left pressed, before the base class tears down what the view
        // belongs to. The tests here use ids 0 and 1.
        intptr_t ids[] = {0, 1, 2};
        float xs[] = {0, 0, 0};
        float ys[] = {0, 0, 0};
        view->handleTouchesCancel(3, ids, xs, ys);
        HeadlessDirectorFixture::TearDown();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    Menu* addMenu(std::initializer_list<MenuItem*> items)
    {
        Menu* menu = menuOf(items);
        scene->addChild(menu);
        // Runs a frame so that the menu has been visited before the first touch arrives.
        // Afterwards the scene is what keeps the menu alive, which the removal tests depend on.
        director->mainLoop();
        return menu;
    }
    void send(void (GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y, intptr_t id = 0)
    {
        // Tests give y from the bottom while the view takes it from the top, so y is flipped: a
        // press at y 210 is sent as 320 - 210 = 110. x goes through unchanged.
        float xs[] = {x};
        float ys[] = {kHeight - y};
        intptr_t ids[] = {id};
        (view->*phase)(1, ids, xs, ys);
    }
    void down(float x, float y, intptr_t id = 0) { send(&GLView::handleTouchesBegin, x, y, id); }
    void move(float x, float y, intptr_t id = 0) { send(&GLView::handleTouchesMove, x, y, id); }
    void up(float x, float y, intptr_t id = 0) { send(&GLView::handleTouchesEnd, x, y, id); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }
    // Advances actions by an exact time without running a frame, so a test can stop a zoom at a
    // chosen fraction. The zoom test sends a step of 0 after starting each action, before the
    // steps whose progress it measures.
    void step(float dt) { director->getActionManager()->update(dt); }

    Scene* scene = nullptr;
    Node* behind = nullptr;
    std::vector<std::string> log;
    ssize_t sceneChildren = 0;
};

// ---- touches -------------------------------------------------------------------------

TEST_F(GlMenuTest, TouchesArriveInGlCoordinatesCentredOnTheMenu)
{
    // An item at the menu's origin covers the middle of the window.
    addMenu({item("a", &log)});
    tap(240, 160);
    // The item is 100 wide and centred on x 240, so it reaches from 190 to 290. This tap lies 10
    // to the left of it and goes through to the listener behind.
    tap(180, 160);
    EXPECT_EQ(log, (std::vector<std::string>{"activate a", "behind"}));
}

TEST_F(GlMenuTest, AFingerMovedFromAToBActivatesOnlyB)
{
    MenuItemSprite* a = item("a", &log);
    MenuItemSprite* b = item("b", &log);
    a->setPosition(0, 50);
    b->setPosition(0, -50);
    addMenu({a, b});

    // Item a is centred on y 160 + 50 = 210 and b on y 110, each 40 high, so they cover 190..230
    // and 90..130. Moving the finger shifts the selection from one to the other, and the release
    // activates whichever is selected then.
    down(240, 210);
    EXPECT_TRUE(a->isSelected());
    move(240, 110);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    up(240, 110);
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(log, (std::vector<std::string>{"activate b"}));
}

TEST_F(GlMenuTest, ReleasingOffEveryItemOrCancellingActivatesNothing)
{
    MenuItemSprite* a = item("a", &log);
    addMenu({a});
    down(240, 160);
    // Sliding off unselects the item but the menu keeps the touch. The log stays empty to the end
    // of both presses, so neither the item nor the listener behind got anything from them.
    move(20, 20);
    EXPECT_FALSE(a->isSelected());
    up(20, 20);

    down(240, 160);
    // These values go to the view without the flip done in send(); y 160 is its own mirror in a
    // window 320 high.
    float xs[] = {240};
    float ys[] = {160};
    intptr_t ids[] = {0};
    view->handleTouchesCancel(1, ids, xs, ys);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(log.empty());
    // Back to waiting: the next tap works.
    tap(240, 160);
    EXPECT_EQ(log, (std::vector<std::string>{"activate a"}));
}

// What keeps a menu from claiming a touch on its item: the touch goes to the listener behind.
TEST_F(GlMenuTest, TouchesTheMenuMustNotClaimReachTheListenerBehind)
{
    // Each change gets the menu, its item and the node two levels above the menu, so hiding a
    // distant ancestor is covered as well as changing the menu or the item itself.
    struct Case
    {
        const char* name;
        std::function<void(Menu*, MenuItem*, Node*)> change;
    };
    const Case cases[] = {
        {"disabled item", [](Menu*, MenuItem* i, Node*) { i->setEnabled(false); }},
        {"invisible item", [](Menu*, MenuItem* i, Node*) { i->setVisible(false); }},
        {"invisible menu", [](Menu* m, MenuItem*, Node*) { m->setVisible(false); }},
        {"disabled menu", [](Menu* m, MenuItem*, Node*) { m->setEnabled(false); }},
        {"invisible grandparent", [](Menu*, MenuItem*, Node* g) { g->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Node* grandparent = Node::create();
        Node* parent = Node::create();
        grandparent->addChild(parent);
        scene->addChild(grandparent);
        MenuItemSprite* a = item("a", &log);
        Menu* menu = menuOf({a});
        parent->addChild(menu);
        director->mainLoop();

        // The change comes after the frame and the tap follows at once, so the menu has to look at
        // the present state when the touch begins, not at what was last drawn.
        c.change(menu, a, grandparent);
        tap(240, 160);
        EXPECT_FALSE(a->isSelected());
        EXPECT_EQ(log, (std::vector<std::string>{"behind"}));
        // Takes this case's menu out of the scene, or it would still lie under the next case's
        // tap.
        scene->removeChild(grandparent);
    }
}

TEST_F(GlMenuTest, TheLaterOfTwoOverlappingItemsWins)
{
    // 100 × 40 at the origin: x 190..290, y 140..180 on the screen.
    MenuItemSprite* under = item("under", &log);
    MenuItemSprite* over = item("over", &log);
    over->setPosition(50, 0); // x 240..340
    addMenu({under, over});

    tap(200, 160); // only under
    tap(260, 160); // both: over is later
    tap(330, 160); // only over
    tap(350, 160); // neither
    EXPECT_EQ(log, (std::vector<std::string>{"activate under", "activate over", "activate over", "behind"}));
}

// The right and top edges belong to the item. The item is sized so that the touch lands exactly
// on them, in the item space the menu tests in.
TEST_F(GlMenuTest, TheRightAndTopEdgesHit)
{
    MenuItemSprite* edge = item("edge", &log, 1, 1);
    edge->setAnchorPoint(Vec2::ZERO); // the size then leaves the item's transform alone
    addMenu({edge});
    // Runs the touch point through the same conversions the menu uses, so the sizes below can
    // match it to the last bit. The menu's origin is at (240, 160) and the item's anchor is zero,
    // which puts a touch at (300, 200) near (60, 40) in the item.
    const Vec2 local = edge->convertToNodeSpace(director->convertToGL(Vec2(300, kHeight - 200)));
    ASSERT_GT(local.x, 50);
    ASSERT_GT(local.y, 30);
    struct Case
    {
        float width;
        float height;
        const char* seen;
    };
    // A size equal to the touch point puts the touch exactly on the right and top edges, which
    // counts as a hit. Making one side smaller by a single float step puts the touch just outside,
    // and it goes to the listener behind.
    const Case cases[] = {
        {local.x, local.y, "activate edge"},
        {std::nextafter(local.x, 0.f), local.y, "behind"},
        {local.x, std::nextafter(local.y, 0.f), "behind"},
        {local.x + 1, local.y + 1, "activate edge"},
    };
    for (const Case& c : cases) {
        log.clear();
        edge->setContentSize(Size(c.width, c.height));
        tap(300, 200);
        EXPECT_EQ(log, (std::vector<std::string>{c.seen})) << c.width << " x " << c.height;
    }
}

TEST_F(GlMenuTest, ASecondFingerIsRefusedWhileATouchIsTracked)
{
    MenuItemSprite* a = item("a", &log);
    addMenu({a});
    down(240, 160, 0);
    // The second finger lands on the same item, 10 to the right, yet the menu turns it down
    // because it already follows finger 0. Its release does not disturb the first touch, which
    // still activates the item afterwards.
    down(250, 160, 1);
    up(250, 160, 1);
    up(240, 160, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"behind", "activate a"}));
}

TEST_F(GlMenuTest, DisablingTheMenuLetsATrackedTouchFinish)
{
    MenuItemSprite* a = item("a", &log);
    Menu* menu = addMenu({a});
    down(240, 160);
    // Disabling holds back new touches but not the one in progress: the release still activates
    // the item, and the tap after it goes to the listener behind.
    menu->setEnabled(false);
    up(240, 160);
    tap(240, 160);
    EXPECT_EQ(log, (std::vector<std::string>{"activate a", "behind"}));
}

TEST_F(GlMenuTest, RemovingTheMenuWhileTrackingUnselectsItsItem)
{
    MenuItemSprite* a = item("a", &log);
    Menu* menu = addMenu({a});
    // Removing the menu would otherwise free the item, and the test still has to read its selected
    // state. The matching release is at the end.
    a->retain();
    down(240, 160);
    ASSERT_TRUE(a->isSelected());
    menu->removeFromParent();
    EXPECT_FALSE(a->isSelected());
    up(240, 160);
    EXPECT_TRUE(log.empty());
    a->release();
}

// Run under ASan: every removal below frees what it removes as soon as nothing holds it.
TEST_F(GlMenuTest, ACallbackMayRemoveItsItemOrItsMenu)
{
    // The engine has to be in place before the items are made, because an item made without one
    // has no script binding and would send no event to record.
    auto* engine = new test::RecordingScriptEngine(kScriptTypeLua);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    std::vector<std::string> named;
    engine->onEvent = [&](ScriptEvent* event) {
        if (event->type != kMenuClickedEvent)
            return;
        auto* data = static_cast<BasicScriptEventData*>(event->data);
        named.push_back(static_cast<MenuItem*>(data->object)->getDescription());
    };

    // The item removes itself: it is freed only after the script event named it.
    MenuItemSprite* self = MenuItemSprite::create(box(100, 40), nullptr, nullptr, [&](Ref* sender) {
        log.push_back("self");
        static_cast<Node*>(sender)->removeFromParent();
    });
    self->setTag(7);
    Menu* menu = addMenu({self});
    tap(240, 160);
    EXPECT_EQ(menu->getChildrenCount(), 0);
    EXPECT_EQ(named, (std::vector<std::string>{"<MenuItem | tag = 7>"}));
    // Nothing of the item is left in the menu: the next touches are not claimed.
    tap(240, 160);
    // A press with a move is tried as well as a tap, since a move would reach a stale item if the
    // menu still remembered one. The whole gesture adds one "behind".
    down(240, 160);
    move(245, 160);
    up(245, 160);

    // The item removes the whole menu, whose only holder was the scene.
    MenuItemSprite* killer = MenuItemSprite::create(box(100, 40), nullptr, nullptr, [&](Ref*) {
        log.push_back("menu");
        menu->removeFromParent();
    });
    killer->setTag(8);
    // The menu is empty but still in the scene, so it can be used again. This time the callback
    // drops the menu while the menu is still handling the touch, and the script event must still
    // be able to name the item.
    menu->addChild(killer);
    director->mainLoop();
    tap(240, 160);
    EXPECT_EQ(scene->getChildrenCount(), sceneChildren);
    EXPECT_EQ(named.back(), "<MenuItem | tag = 8>");
    tap(240, 160);
    // In order: the item removing itself, the tap and the dragged press that found the menu empty,
    // the item removing the menu, and the tap after the menu was gone.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "behind", "behind", "menu", "behind"}));
}

TEST_F(GlMenuTest, ItemsRemovedWhileTrackingAreForgotten)
{
    MenuItemSprite* a = item("a", &log);
    MenuItemSprite* b = item("b", &log);
    b->setPosition(0, -60);
    Menu* menu = addMenu({a, b});

    down(240, 160);
    // The item under the finger is removed but the touch stays with the menu. Item b is centred on
    // y 160 - 60 = 100, so the move lands on it and the release activates it.
    menu->removeChild(a, true);
    move(240, 100); // onto b; the removed item is not touched again
    up(240, 100);
    down(240, 100);
    // Now every item goes during a touch. The move and release find nothing to select or activate,
    // and no "behind" is logged because the menu had claimed both presses.
    menu->removeAllChildren();
    move(240, 160);
    up(240, 160);
    EXPECT_EQ(log, (std::vector<std::string>{"activate b"}));
}

// ---- items ---------------------------------------------------------------------------

TEST_F(GlMenuTest, ActivationCallsTheCallbackThenSendsTheScriptEventOnlyWhenEnabled)
{
    // Items made before a script engine exists have no binding and send nothing.
    MenuItemSprite* plain = item("plain", &log);
    MenuItemLabel* bare = MenuItemLabel::create(box(10, 10));
    auto* engine = new test::RecordingScriptEngine(kScriptTypeLua);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    // Made after the engine was installed, so it is the one item here with a binding. The handler
    // below checks that the event carries this item and no extra value.
    MenuItemSprite* bound = item("bound", &log);
    engine->onEvent = [&](ScriptEvent* event) {
        if (event->type == kMenuClickedEvent) {
            auto* data = static_cast<BasicScriptEventData*>(event->data);
            EXPECT_EQ(data->object, bound);
            EXPECT_EQ(data->value, nullptr);
            log.push_back("script");
        }
    };
    // The engine is running by now, yet this item sends nothing: what counts is whether an engine
    // existed when the item was made, not when it is activated.
    plain->activate();
    bound->activate();
    bound->setEnabled(false);
    bound->activate();
    EXPECT_EQ(log, (std::vector<std::string>{"activate plain", "activate bound", "script"}));

    // Without callback or binding activation does nothing, safely.
    bare->activate();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(GlMenuTest, ALabelItemZoomsWhilePressedAndSnapsBackWhenActivated)
{
    CallbackLabelItem* zoomed = CallbackLabelItem::create(box(100, 40), [this](Ref* sender) {
        log.push_back("scale " + std::to_string(static_cast<Node*>(sender)->getScale()));
    });
    zoomed->setScale(2.f);
    scene->addChild(zoomed);

    zoomed->selected();
    step(0.f);
    step(0.05f);
    // The rest scale is 2 and a press aims at 1.2 times that, 2.4, over 0.1 seconds. Half the time
    // gives 2.2.
    EXPECT_NEAR(zoomed->getScale(), 2.2f, 1e-4);
    step(0.05f);
    EXPECT_NEAR(zoomed->getScale(), 2.4f, 1e-4);
    // Released: back towards the rest scale.
    zoomed->unselected();
    step(0.f);
    step(0.05f);
    EXPECT_NEAR(zoomed->getScale(), 2.2f, 1e-4);
    // Pressed again mid-shrink: from here towards 1.2 times the rest scale, not the current one.
    zoomed->selected();
    step(0.f);
    step(0.05f);
    // The press began at 2.2 and aims at 2.4, so half way is 2.3. Had it aimed at 1.2 times the
    // current scale, 2.64, this would read 2.42 and repeated presses would make the item grow.
    EXPECT_NEAR(zoomed->getScale(), 2.3f, 1e-4);
    // A new press replaces the shrinking action. Two actions running together would both write the
    // scale.
    EXPECT_EQ(zoomed->getNumberOfRunningActions(), 1);
    step(0.05f);
    EXPECT_NEAR(zoomed->getScale(), 2.4f, 1e-4);
    zoomed->unselected();
    step(0.f);
    step(0.1f);
    EXPECT_NEAR(zoomed->getScale(), 2.f, 1e-4);

    // Activated mid-zoom: the rest scale at once, before the callback runs.
    zoomed->selected();
    step(0.f);
    step(0.05f);
    // The zoom stands at 2.2 here. The callback logs the scale it sees, so the expected 2 shows
    // that the action was stopped and the scale restored before the callback ran.
    zoomed->activate();
    EXPECT_EQ(zoomed->getNumberOfRunningActions(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"scale " + std::to_string(2.f)}));
}

TEST_F(GlMenuTest, ADisabledLabelItemIsGreyAndIgnoresPresses)
{
    // The layer is white, so the pixel drawn is the item's colour itself and can be compared with
    // it directly.
    MenuItemLabel* grey = MenuItemLabel::create(LayerColor::create(Color4B(255, 255, 255, 255), 40, 40));
    grey->setColor(Color3B(255, 0, 0));
    Menu* menu = addMenu({grey});
    (void)menu;

    grey->setEnabled(false);
    EXPECT_EQ(grey->getColor(), Color3B(126, 126, 126));
    grey->setEnabled(false); // does not save the grey as the colour to go back to
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(240, 160), (std::vector<unsigned char>{126, 126, 126, 255}));

    // A disabled item takes neither the selected flag nor a zoom, and unselecting it starts no
    // shrinking action either.
    grey->selected();
    EXPECT_FALSE(grey->isSelected());
    EXPECT_EQ(grey->getNumberOfRunningActions(), 0);
    grey->unselected();
    EXPECT_EQ(grey->getNumberOfRunningActions(), 0);

    grey->setEnabled(true);
    EXPECT_EQ(grey->getColor(), Color3B(255, 0, 0));
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(240, 160), (std::vector<unsigned char>{255, 0, 0, 255}));
    // The corners of the window stay clear.
    EXPECT_EQ(pixelFromBottom(5, 5)[0], 0);
}

TEST_F(GlMenuTest, ALabelItemHoldsEachLabelOnce)
{
    Node* first = box(30, 10);
    MenuItemLabel* labelled = MenuItemLabel::create(first);
    EXPECT_EQ(xy(first->getAnchorPoint()), XY(0, 0));
    // Setting the label it already has must neither add it twice nor drop it.
    labelled->setLabel(first);
    EXPECT_EQ(labelled->getChildrenCount(), 1);
    EXPECT_EQ(labelled->getLabel(), first);

    // Replacing the label lets go of the old one, whose parent is read afterwards, so the test
    // keeps it alive until then.
    first->retain();
    Node* second = box(50, 20);
    labelled->setLabel(second);
    EXPECT_EQ(labelled->getChildrenCount(), 1);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(labelled->getContentSize(), Size(50, 20));
    first->release();

    // Text through the label protocol, and the size follows.
    Label* text = Label::createWithSystemFont("a", "DejaVu Sans", 20);
    labelled->setLabel(text);
    const float narrow = labelled->getContentSize().width;
    labelled->setString("a much longer text");
    EXPECT_EQ(text->getString(), "a much longer text");
    EXPECT_GT(labelled->getContentSize().width, narrow);
    EXPECT_EQ(labelled->getContentSize(), text->getContentSize());
}

// A node held elsewhere fails the create: the caller gets null and the refusal, and nothing keeps
// a node it does not hold.
TEST_F(GlMenuTest, ACreateGivenANodeHeldElsewhereFailsAndKeepsNothing)
{
    Node* holder = Node::create();
    scene->addChild(holder);
    struct Case
    {
        const char* what;
        // The first node already has a parent and the second has none. A creator that fails must
        // leave both as they were.
        std::function<Ref*(Node* held, Node* free)> create;
    };
    const Case cases[] = {
        {"label item", [](Node* held, Node*) { return MenuItemLabel::create(held); }},
        {"sprite item, normal image",
         [](Node* held, Node* free) { return MenuItemSprite::create(held, free, nullptr); }},
        {"sprite item, disabled image",
         [](Node* held, Node* free) { return MenuItemSprite::create(free, nullptr, held); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* held = box(10, 10);
        holder->addChild(held);
        Node* free = box(10, 10);
        // Made anew for each case, so a refusal from an earlier case cannot satisfy the check
        // below.
        RefusalWatch watch;
        EXPECT_EQ(c.create(held, free), nullptr);
        EXPECT_TRUE(watch.refused());
        EXPECT_EQ(held->getParent(), holder);
        // Sprite items hide the looks they are not showing, so a failed create could leave another
        // parent's node invisible if it hid the node before finding that it could not take it.
        EXPECT_TRUE(held->isVisible());
        EXPECT_EQ(free->getParent(), nullptr);
        holder->removeAllChildren();
    }

    MenuItem* freeItem = MenuItemLabel::create(box(10, 10));
    MenuItem* heldItem = MenuItemLabel::create(box(10, 10));
    holder->addChild(heldItem);
    RefusalWatch watch;
    // The free item comes first in the list, so the failure is met after an item that could have
    // been added. That item must end with no parent: the menu takes all of the list or none of it.
    EXPECT_EQ(Menu::createWithArray(listOf({freeItem, heldItem})), nullptr);
    EXPECT_TRUE(watch.refused());
    EXPECT_EQ(freeItem->getParent(), nullptr);
    EXPECT_EQ(heldItem->getParent(), holder);
}

TEST_F(GlMenuTest, FontItemsTakeTheDefaultsInForceWhenMade)
{
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    MenuItemFont* before = MenuItemFont::create("Play");
    MenuItemFont::setFontSize(20);
    MenuItemFont* after = MenuItemFont::create("Play");
    // The default size is shared by the whole process, so it is put back; otherwise later font
    // items, and the first checks of this test on a repeated run, would meet 20.
    MenuItemFont::setFontSize(32);
    EXPECT_EQ(before->getFontSizeObj(), 32);
    EXPECT_EQ(after->getFontSizeObj(), 20);
    EXPECT_EQ(before->getFontNameObj(), "Marker Felt");
    EXPECT_GT(before->getContentSize().height, after->getContentSize().height);
    EXPECT_EQ(before->getContentSize(), before->getLabel()->getContentSize());

    // Same text, font and size as the first item now, so the sizes must agree, which shows that
    // the item measures its label again.
    after->setFontSizeObj(32);
    EXPECT_EQ(after->getContentSize(), before->getContentSize());
    after->setFontNameObj("DejaVu Sans");
    EXPECT_EQ(static_cast<Label*>(after->getLabel())->getSystemFontName(), "DejaVu Sans");
    EXPECT_EQ(after->getContentSize(), after->getLabel()->getContentSize());
}

TEST_F(GlMenuTest, ASpriteItemShowsTheLookOfItsState)
{
    struct Case
    {
        bool hasSelected;
        bool hasDisabled;
        bool enabled;
        bool pressed;
        const char* shown; // normal, selected, disabled
    };
    // A missing look falls back to the normal one: pressed without a selected image shows "n", and
    // so does disabled without a disabled image.
    const Case cases[] = {
        {true, true, true, false, "n"},  {true, true, true, true, "s"},    {false, true, true, true, "n"},
        {true, true, false, false, "d"}, {true, false, false, false, "n"}, {false, false, true, true, "n"},
    };
    for (const Case& c : cases) {
        Node* normal = box(20, 10);
        Node* selected = c.hasSelected ? box(20, 10) : nullptr;
        Node* disabled = c.hasDisabled ? box(20, 10) : nullptr;
        MenuItemSprite* sprite = MenuItemSprite::create(normal, selected, disabled);
        sprite->setEnabled(c.enabled);
        if (c.pressed)
            sprite->selected();
        // Collects every visible look, not the first one found, so two looks shown at once would
        // read "ns" and fail.
        std::string shown;
        if (normal->isVisible())
            shown += "n";
        if (selected && selected->isVisible())
            shown += "s";
        if (disabled && disabled->isVisible())
            shown += "d";
        EXPECT_EQ(shown, c.shown) << c.hasSelected << c.hasDisabled << c.enabled << c.pressed;
        if (c.pressed) {
            sprite->unselected();
            EXPECT_TRUE(normal->isVisible());
        }
    }
}

TEST_F(GlMenuTest, ASpriteItemHoldsEachImageOnce)
{
    Node* normal = box(20, 10);
    Node* selected = box(22, 12);
    Node* disabled = box(24, 14);
    MenuItemSprite* sprite = MenuItemSprite::create(normal, selected, disabled);
    EXPECT_EQ(sprite->getChildrenCount(), 3);
    EXPECT_EQ(sprite->getChildByTag(2), selected);
    EXPECT_EQ(xy(selected->getAnchorPoint()), XY(0, 0));

    // Giving each slot the node it already holds changes nothing. Offering the normal image as the
    // selected one has no effect either: the selected slot keeps its node and there are still
    // three children.
    sprite->setNormalImage(normal);
    sprite->setSelectedImage(selected);
    sprite->setDisabledImage(disabled);
    sprite->setSelectedImage(normal);
    EXPECT_EQ(sprite->getChildrenCount(), 3);
    EXPECT_EQ(sprite->getSelectedImage(), selected);

    // A look moved to another slot is still a child once, and not dropped while it is in use.
    sprite->setDisabledImage(selected);
    // The old disabled image is gone, and the selected image, now in two slots, counts as one
    // child: 3 - 1 = 2.
    EXPECT_EQ(sprite->getChildrenCount(), 2);
    // The former selected image is still the disabled one, so it stays a child when its first slot
    // is refilled. With the normal image and the new box that makes three.
    sprite->setSelectedImage(box(1, 1));
    EXPECT_EQ(selected->getParent(), sprite);
    EXPECT_EQ(sprite->getChildrenCount(), 3);

    // The item's size comes from the normal image. Clearing that image keeps the last size, 20 ×
    // 10, and the next normal image sets a new one.
    sprite->setNormalImage(nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(20, 10));
    EXPECT_EQ(sprite->getChildrenCount(), 2);
    sprite->setNormalImage(box(30, 5));
    EXPECT_EQ(sprite->getContentSize(), Size(30, 5));
}

TEST_F(GlMenuTest, AnImageItemLoadsItsLooksFromFiles)
{
    const std::string sprites = std::string(KITE_TEST_FIXTURES) + "/sprites/";
    MenuItemImage* image = MenuItemImage::create(sprites + "b.png", sprites + "a.png", sprites + "missing.png");
    EXPECT_EQ(image->getContentSize(), Size(16, 16));
    EXPECT_NE(image->getSelectedImage(), nullptr);
    // A file that cannot be loaded leaves that look empty and does not fail the whole item.
    EXPECT_EQ(image->getDisabledImage(), nullptr);
    EXPECT_EQ(MenuItemImage::create()->getNormalImage(), nullptr);
    EXPECT_EQ(MenuItemImage::create(sprites + "a.png", "")->getSelectedImage(), nullptr);

    // Drawn at the centre of the window through a menu.
    addMenu({image});
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(240, 160), (std::vector<unsigned char>{255, 255, 255, 255}));
    // The image is 16 wide, so it ends 8 to the right of the centre, and a pixel 12 to the right
    // must be clear.
    EXPECT_EQ(pixelFromBottom(240 + 12, 160)[0], 0);
}

TEST_F(GlMenuTest, AToggleCyclesItsSubItemsAndIgnoresIndexesPastTheEnd)
{
    auto* engine = new test::RecordingScriptEngine(kScriptTypeLua);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    MenuItemToggle* toggle = MenuItemToggle::create();
    EXPECT_EQ(toggle->getSelectedIndex(), MenuItemToggle::NO_INDEX);
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    std::vector<MenuItem*> items;
    for (float width : {10.f, 20.f, 30.f}) {
        items.push_back(MenuItemLabel::create(box(width, width / 2)));
        toggle->addSubItem(items.back());
    }
    // Sub-items are held in a list of the toggle's own, and only the selected one becomes a child.
    // None is selected yet.
    EXPECT_EQ(toggle->getChildrenCount(), 0);
    // Three items have indexes 0 to 2, so 3 is ignored and there is still no selection. Later, 7
    // is ignored in the same way and leaves 2 in place.
    toggle->setSelectedIndex(3);
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    toggle->setSelectedIndex(2);
    EXPECT_EQ(toggle->getSelectedItem(), items[2]);
    EXPECT_EQ(toggle->getContentSize(), Size(30, 15));
    EXPECT_EQ(xy(items[2]->getPosition()), XY(15, 7.5f));
    toggle->setSelectedIndex(7);
    EXPECT_EQ(toggle->getSelectedIndex(), 2u);

    std::vector<unsigned int> seen;
    engine->onEvent = [&](ScriptEvent* event) {
        if (event->type == kMenuClickedEvent)
            seen.push_back(toggle->getSelectedIndex());
    };
    // Activation goes to the next index and wraps: from 2 to 0, then to 1. The handler reads the
    // index during the event, so these values also show that the toggle advances before it sends
    // the event.
    toggle->activate();
    toggle->activate();
    EXPECT_EQ(seen, (std::vector<unsigned int>{0, 1}));
    EXPECT_EQ(toggle->getChildrenCount(), 1);
    EXPECT_EQ(toggle->getChildren().at(0), items[1]);
    EXPECT_EQ(items[2]->getParent(), nullptr);

    toggle->selected();
    EXPECT_TRUE(items[1]->isSelected());
    toggle->unselected();
    EXPECT_FALSE(items[1]->isSelected());
    // Disabling reaches all the sub-items, including the two that are not children at the moment.
    // A disabled toggle also does not advance, so the index stays 1.
    toggle->setEnabled(false);
    for (MenuItem* sub : items)
        EXPECT_FALSE(sub->isEnabled());
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
}

TEST_F(GlMenuTest, AToggleStopsItsSubItemsWhenItGoes)
{
    MenuItemLabel* hidden = MenuItemLabel::create(box(10, 10));
    // Keeps the hidden item alive after the toggle lets go of it, so its running actions can still
    // be counted.
    hidden->retain();
    {
        MenuItemToggle* toggle = MenuItemToggle::create();
        toggle->addSubItem(MenuItemLabel::create(box(10, 10)));
        toggle->addSubItem(hidden);
        toggle->setSelectedIndex(0);
        scene->addChild(toggle);
        hidden->runAction(ScaleTo::create(5.f, 3.f));
        EXPECT_EQ(hidden->getNumberOfRunningActions(), 1);
        // The hidden item is not a child of the toggle, so cleaning up the toggle's children would
        // not reach it. The toggle has to stop its actions itself, or the action manager would
        // keep running one for an item that is no longer in use.
        scene->removeChild(toggle);
        director->mainLoop();
    }
    EXPECT_EQ(hidden->getNumberOfRunningActions(), 0);
    hidden->release();
}

// ---- layouts -------------------------------------------------------------------------

std::vector<XY> positions(Menu* menu)
{
    std::vector<XY> out;
    for (Node* child : menu->getChildren())
        out.push_back(xy(child->getPosition()));
    return out;
}

TEST_F(GlMenuTest, VerticalAndHorizontalLayoutsCentreTheirItems)
{
    Menu* menu = menuOf(
        {MenuItemLabel::create(box(10, 10)), MenuItemLabel::create(box(20, 20)), MenuItemLabel::create(box(30, 30))});
    menu->alignItemsVerticallyWithPadding(5);
    // Heights 10, 20 and 30 with two gaps of 5 make 70, so the top is at 35. The centres follow
    // downwards: 35 - 5 = 30, 20 - 10 = 10 and -5 - 15 = -20.
    EXPECT_EQ(positions(menu), (std::vector<XY>{{0, 30}, {0, 10}, {0, -20}}));
    menu->alignItemsHorizontally();
    // The same sum from the left with the default padding of 5: starting at -35, the centres are
    // -30, -10 and 20.
    EXPECT_EQ(positions(menu), (std::vector<XY>{{-30, 0}, {-10, 0}, {20, 0}}));
    // Scaled items take their scaled size.
    menu->getChildren().at(0)->setScale(2.f);
    menu->alignItemsVertically();
    // The first item now counts as 20 high, so the total is 80 and the top is at 40. The centres
    // are 30, 15 - 10 = 5 and -10 - 15 = -25.
    EXPECT_EQ(positions(menu), (std::vector<XY>{{0, 30}, {0, 5}, {0, -25}}));
    EXPECT_EQ(xy(menu->getPosition()), XY(240, 160));
    EXPECT_EQ(menu->getContentSize(), Size(480, 320));
}

TEST_F(GlMenuTest, GridLayoutsPlaceRowsAndColumns)
{
    Menu* menu = menuOf(
        {MenuItemLabel::create(box(10, 20)), MenuItemLabel::create(box(10, 30)), MenuItemLabel::create(box(40, 10))});
    // Rows of 2 and 1 over a 480-wide window; heights 30 and 10 make 45 in all, so y starts at 22.
    menu->alignItemsInColumnsWithArray({Value(2), Value(1)});
    // A row of n items splits the window width into n + 1 parts: 480 / 3 = 160 puts two items at
    // 160 and 320, which is -80 and 80 from the centre. Items hang from the row's top, so 22 - 10
    // = 12 and 22 - 15 = 7. The second row starts at 22 - 30 - 5 = -13, which gives -18.
    EXPECT_EQ(positions(menu), (std::vector<XY>{{-80, 12}, {80, 7}, {0, -18}}));

    // Columns of 2 and 1: widths 10 and 40 with 10 between make 60, so x starts at -30; each
    // column starts at its measured height (55, 10), less half the window height; items 10 apart,
    // columns placed 5 apart.
    menu->alignItemsInRowsWithArray({Value(2), Value(1)});
    // The first column is centred on -30 + 5 = -25 and starts at 55 - 160 = -105; its second item
    // lies 20 + 10 lower, at -135. The second column starts at x -30 + 10 + 5 = -15, so its centre
    // is 5, and at y 10 - 160 = -150.
    EXPECT_EQ(positions(menu), (std::vector<XY>{{-25, -105}, {-25, -135}, {5, -150}}));
}

TEST_F(GlMenuTest, GridLayoutsReadNoCountPastTheEndAndCountAtLeastOne)
{
    struct Case
    {
        const char* name;
        ValueVector counts;
        size_t placed;
    };
    // Items without a count are left where they were, while a count that is zero, negative or not
    // numeric stands for one item. Counts beyond the number of items place just the items there
    // are.
    const Case cases[] = {
        {"no counts", {}, 0},
        {"too few", {Value(1)}, 1},
        {"zero and below", {Value(0), Value(-1), Value("x")}, 3},
        {"too many", {Value(5), Value(5)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool columns : {true, false}) {
            Menu* menu = menuOf({MenuItemLabel::create(box(10, 20)), MenuItemLabel::create(box(20, 10)),
                                 MenuItemLabel::create(box(std::nanf(""), std::nanf("")))});
            for (Node* child : menu->getChildren())
                child->setPosition(1000, 1000);
            if (columns)
                menu->alignItemsInColumnsWithArray(c.counts);
            else
                menu->alignItemsInRowsWithArray(c.counts);
            size_t placed = 0;
            for (Node* child : menu->getChildren()) {
                const Vec2 p = child->getPosition();
                // (1000, 1000) marks an item the layout did not touch; the other items count as
                // placed. The third item has a size that is not a number, and its x must still
                // come out finite.
                if (p.x == 1000 && p.y == 1000)
                    continue;
                ++placed;
                EXPECT_TRUE(std::isfinite(p.x)) << columns;
            }
            EXPECT_EQ(placed, c.placed) << columns;
        }
    }
    // Rows counted 0 and -3 are rows of one item, in the middle: heights 20 + 5 each make 45.
    Menu* menu = menuOf({MenuItemLabel::create(box(10, 20)), MenuItemLabel::create(box(10, 20))});
    menu->alignItemsInColumnsWithArray({Value(0), Value(-3)});
    // The total of 45 is halved to 22, as in the grid test: 22 - 10 = 12, then 22 - 20 - 5 - 10 =
    // -13. A row of one sits at half the window width, which is x 0 in the menu.
    EXPECT_EQ(positions(menu), (std::vector<XY>{{0, 12}, {0, -13}}));
}

TEST_F(GlMenuTest, DescriptionsNameTheTag)
{
    Menu* menu = Menu::create();
    menu->setTag(4);
    // The text is compared exactly, including its case: a menu writes "Tag" where an item writes
    // "tag".
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 4>");
    MenuItemLabel* label = MenuItemLabel::create(box(1, 1));
    label->setTag(5);
    EXPECT_EQ(label->getDescription(), "<MenuItem | tag = 5>");
    // Null-terminated creation keeps the order and numbers the z orders.
    MenuItemLabel* second = MenuItemLabel::create(box(1, 1));
    Menu* listed = Menu::create(label, second, nullptr);
    EXPECT_EQ(listed->getChildrenCount(), 2);
    EXPECT_EQ(second->getLocalZOrder(), 1);
}

} // namespace
