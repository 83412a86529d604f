/*
 * Holds the client's complete script API against fixed lists of classes, bases and constructors.
 * The fixture starts the client state for each test and offers two stack helpers, one that pushes
 * a class table and one that finds its base. The first test walks the listed classes and checks
 * registration, functions and inheritance, taking functions and default bases from the generated
 * manifest. The second checks which classes own a new function, using the lists alone. A class
 * added to the API therefore needs its name and the matching count changed here together.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lua.hpp"
#include "rapidjson/document.h"

#include "base/ScriptEngineManager.h"

namespace {

// The script API's classes by module, as scripts name them.
const char kKtClasses[] = "Action ActionCamera ActionEase ActionInstant ActionInterval ActionManager ActionTween "
                          "AmbientLight Animate Animation AnimationCache AnimationFrame Application AsyncTaskPool "
                          "AtlasNode BaseLight BezierBy BezierTo Blink CallFunc Camera CardinalSplineBy "
                          "CardinalSplineTo CatmullRomBy CatmullRomTo ClippingNode ClippingRectangleNode Component "
                          "Console StudioLoader DelayTime Device DirectionLight Director DrawNode EaseBackIn "
                          "EaseBackInOut EaseBackOut EaseBezierAction EaseBounce EaseBounceIn EaseBounceInOut "
                          "EaseBounceOut EaseCircleActionIn EaseCircleActionInOut EaseCircleActionOut "
                          "EaseCubicActionIn EaseCubicActionInOut EaseCubicActionOut EaseElastic EaseElasticIn "
                          "EaseElasticInOut EaseElasticOut EaseExponentialIn EaseExponentialInOut "
                          "EaseExponentialOut EaseIn EaseInOut EaseOut EaseQuadraticActionIn "
                          "EaseQuadraticActionInOut EaseQuadraticActionOut EaseQuarticActionIn "
                          "EaseQuarticActionInOut EaseQuarticActionOut EaseQuinticActionIn EaseQuinticActionInOut "
                          "EaseQuinticActionOut EaseRateAction EaseSineIn EaseSineInOut EaseSineOut Event "
                          "EventAcceleration EventCustom EventDispatcher EventFocus EventKeyboard EventListener "
                          "EventListenerAcceleration EventListenerCustom EventListenerFocus EventListenerKeyboard "
                          "EventListenerMouse EventListenerTouchAllAtOnce EventListenerTouchOneByOne EventMouse "
                          "EventTouch FadeIn FadeOut FadeOutBLTiles FadeOutDownTiles FadeOutTRTiles FadeOutUpTiles "
                          "FadeTo FileUtils FiniteTimeAction FlipX FlipX3D FlipY FlipY3D Follow GLProgram "
                          "GLProgramCache GLProgramState GLView GLViewImpl Grid3D Grid3DAction GridAction GridBase "
                          "Hide Image JumpBy JumpTiles3D JumpTo Label LabelAtlas Layer LayerColor LayerGradient "
                          "LayerMultiplex Lens3D Liquid Menu MenuItem MenuItemAtlasFont MenuItemFont MenuItemImage "
                          "MenuItemLabel MenuItemSprite MenuItemToggle MotionStreak MoveBy MoveTo Node NodeGrid "
                          "OrbitCamera PageTurn3D ParallaxNode ParticleBatchNode ParticleExplosion ParticleFire "
                          "ParticleFireworks ParticleFlower ParticleGalaxy ParticleMeteor ParticleRain "
                          "ParticleSmoke ParticleSnow ParticleSpiral ParticleSun ParticleSystem ParticleSystemQuad "
                          "Place PointLight ProgressFromTo ProgressTimer ProgressTo ProtectedNode Ref RemoveSelf "
                          "RenderTexture Repeat RepeatForever ReuseGrid Ripple3D RotateBy RotateTo ScaleBy ScaleTo "
                          "Scene Scheduler Sequence Shaky3D ShakyTiles3D ShatteredTiles3D Show ShuffleTiles "
                          "SimpleAudioEngine SkewBy SkewTo Spawn Speed SplitCols SplitRows SpotLight Sprite "
                          "SpriteBatchNode SpriteFrame SpriteFrameCache SpritePolygonCache StopGrid TargetedAction "
                          "Texture2D TextureCache TiledGrid3D TiledGrid3DAction TileMapAtlas Timer TintBy TintTo "
                          "TMXLayer TMXLayerInfo TMXMapInfo TMXObjectGroup TMXTiledMap TMXTilesetInfo "
                          "ToggleVisibility Touch TransitionCrossFade TransitionEaseScene TransitionFade "
                          "TransitionFadeBL TransitionFadeDown TransitionFadeTR TransitionFadeUp "
                          "TransitionFlipAngular TransitionFlipX TransitionFlipY TransitionJumpZoom "
                          "TransitionMoveInB TransitionMoveInL TransitionMoveInR TransitionMoveInT "
                          "TransitionPageTurn TransitionProgress TransitionProgressHorizontal "
                          "TransitionProgressInOut TransitionProgressOutIn TransitionProgressRadialCCW "
                          "TransitionProgressRadialCW TransitionProgressVertical TransitionRotoZoom "
                          "TransitionScene TransitionSceneOriented TransitionShrinkGrow TransitionSlideInB "
                          "TransitionSlideInL TransitionSlideInR TransitionSlideInT TransitionSplitCols "
                          "TransitionSplitRows TransitionTurnOffTiles TransitionZoomFlipAngular "
                          "TransitionZoomFlipX TransitionZoomFlipY TurnOffTiles Twirl UserDefault Waves Waves3D "
                          "WavesTiles3D";
// Adjacent literals are joined as they stand, so each line but the last must end in a space;
// without it the last name of one line and the first of the next would become one word.
const char kKtsClasses[] = "ActionFadeFrame ActionFrame ActionManagerEx ActionMoveFrame ActionObject "
                           "ActionRotationFrame ActionScaleFrame ActionTimeline ActionTimelineCache "
                           "ActionTimelineData ActionTimelineNode ActionTintFrame AlphaFrame AnchorPointFrame "
                           "AnimationData Armature ArmatureAnimation ArmatureData ArmatureDataManager "
                           "ArmatureDisplayData BaseData BatchNode BlendFuncFrame Bone BoneData ColorFrame "
                           "ComAttribute ComAudio ComController ComRender ContourData CustomGUIReader DisplayData "
                           "DisplayManager EventFrame Frame FrameData GUIReader InnerActionFrame MovementBoneData "
                           "MovementData ParticleDisplayData PositionFrame RotationFrame RotationSkewFrame "
                           "ScaleFrame SceneReader SkewFrame Skin SpriteDisplayData TextureData TextureFrame "
                           "Timeline Tween VisibleFrame ZOrderFrame";
const char kKtuiClasses[] = "Button CheckBox EditBox HBox Helper ImageView Layout LayoutComponent LayoutParameter "
                            "LinearLayoutParameter ListView LoadingBar PageView RelativeBox RelativeLayoutParameter "
                            "RichElement RichElementCustomNode RichElementImage RichElementText RichText "
                            "Scale9Sprite ScrollView Slider Text TextAtlas TextBMFont TextField VBox Widget";
// TMXLayer and TMXTiledMap also stand in the kt list, so a short name does not identify a class
// without its module.
const char kKtexpClasses[] = "AudioEngine AudioProfile SpritePolygon TMXLayer TMXTiledMap VideoPlayer WebView";

// One global table of the script API: its name, its classes separated by spaces, and how many
// names that list must hold.
struct Module
{
    const char* name;
    const char* classes;
    size_t count;
};
// The counts guard the lists against slips. If two kt names ran together, split would give 252
// words instead of 253 and allClasses would report the module. Together the lists name 345
// classes.
const Module kModules[] = {
    {"kt", kKtClasses, 253}, {"kts", kKtsClasses, 56}, {"ktui", kKtuiClasses, 29}, {"ktexp", kKtexpClasses, 7}};

// Bases scripts rely on across modules, and the classes that inherit nothing. Every other class
// has the base the generator wrote into the manifest, which must itself be one of the classes.
const std::map<std::string, std::string> kBases = {
    {"ktexp.VideoPlayer", "ktui.Widget"},
    {"ktexp.WebView", "ktui.Widget"},
    {"ktui.Widget", "kt.ProtectedNode"},
    {"ktui.Scale9Sprite", "kt.Node"},
    {"ktui.LayoutParameter", "kt.Ref"},
    {"ktui.RichElement", "kt.Ref"},
    {"ktui.LayoutComponent", "kt.Component"},
    {"ktexp.TMXLayer", "kt.Node"},
    {"ktexp.TMXTiledMap", "kt.Node"},
    {"ktexp.SpritePolygon", "kt.Node"},
    {"kts.Skin", "kt.Sprite"},
    {"kts.ComAttribute", "kt.Component"},
    {"kts.ComAudio", "kt.Component"},
    {"kts.ComController", "kt.Component"},
    {"kts.ComRender", "kt.Component"},
    {"kts.ActionTimeline", "kt.Action"},
    {"kts.CustomGUIReader", "kt.Ref"},
};
// Applied after the manifest and kBases, so an entry here wins over both and the class is expected
// to inherit nothing.
const std::set<std::string> kNoBase = {
    "kt.Ref", "kt.Application", "kt.Device", "kt.FileUtils", "kt.UserDefault", "kt.StudioLoader",
    "kt.SimpleAudioEngine", "kt.AsyncTaskPool", "kt.TransitionEaseScene", "kts.SceneReader", "kts.ActionTimelineCache",
    "ktui.Helper", "ktexp.AudioProfile", "ktexp.AudioEngine", "kt.Director", "kt.TMXMapInfo",
    // Their native base is not exposed: they inherit nothing.
    "kts.Tween", "kts.ArmatureAnimation"};

// The classes that scripts make with `new` of their own (not one inherited from a base): those whose
// native default constructor is public and that are not abstract. Engine objects come autoreleased;
// kt.StudioLoader and ktexp.AudioProfile are Lua's to collect.
const char kConstructed[] =
    "kt.ActionCamera kt.ActionManager kt.Animation kt.AnimationFrame kt.AtlasNode "
    "kt.CardinalSplineBy kt.CardinalSplineTo kt.Component kt.Console kt.EventDispatcher "
    "kt.EventTouch kt.GLProgram kt.GLProgramCache kt.GLProgramState kt.Grid3D kt.Image kt.Label "
    "kt.Layer kt.LayerColor kt.LayerGradient kt.LayerMultiplex kt.Node kt.ParallaxNode "
    "kt.ProtectedNode kt.Scheduler kt.Sprite kt.SpriteBatchNode kt.SpriteFrame kt.StudioLoader "
    "kt.TMXLayer kt.TMXLayerInfo kt.TMXMapInfo kt.TMXObjectGroup kt.TMXTiledMap kt.TMXTilesetInfo "
    "kt.Texture2D kt.TextureCache kt.TileMapAtlas kt.TiledGrid3D kt.Touch kts.ActionFadeFrame "
    "kts.ActionFrame kts.ActionMoveFrame kts.ActionObject kts.ActionRotationFrame "
    "kts.ActionScaleFrame kts.ActionTintFrame kts.AnimationData kts.Armature kts.ArmatureAnimation "
    "kts.ArmatureData kts.ArmatureDisplayData kts.BaseData kts.BatchNode kts.Bone kts.BoneData "
    "kts.ComAttribute kts.ComAudio kts.ComController kts.ComRender kts.ContourData kts.DisplayData "
    "kts.DisplayManager kts.FrameData kts.MovementBoneData kts.MovementData kts.ParticleDisplayData "
    "kts.Skin kts.SpriteDisplayData kts.TextureData kts.Tween ktui.Button ktui.CheckBox ktui.EditBox "
    "ktui.HBox ktui.ImageView ktui.Layout ktui.LayoutComponent ktui.LayoutParameter "
    "ktui.LinearLayoutParameter ktui.ListView ktui.LoadingBar ktui.PageView ktui.RelativeBox "
    "ktui.RelativeLayoutParameter ktui.RichElement ktui.RichElementCustomNode ktui.RichElementImage "
    "ktui.RichElementText ktui.RichText ktui.Scale9Sprite ktui.ScrollView ktui.Slider ktui.Text "
    "ktui.TextAtlas ktui.TextBMFont ktui.TextField ktui.VBox ktui.Widget ktexp.AudioProfile "
    "ktexp.TMXLayer ktexp.TMXTiledMap";
// Serves twice: as the length of the list above and as the number of classes found with their own
// new. A name listed twice could pass the length check, but the set would then hold 101 names and
// the second test could not pass.
const size_t kConstructedCount = 102;

// Extraction skips any run of whitespace, so doubled or trailing spaces give no empty words.
std::vector<std::string> split(const char* text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Every class of the API as module.Short.
std::set<std::string> allClasses()
{
    std::set<std::string> all;
    for (const Module& module : kModules) {
        const std::vector<std::string> names = split(module.classes);
        // Counts the words before they enter the set, where a repeated name would vanish. A
        // mismatch marks the calling test as failed but still returns the set.
        EXPECT_EQ(names.size(), module.count) << module.name;
        for (const std::string& name : names)
            all.insert(std::string(module.name) + "." + name);
    }
    return all;
}

// The client's script state: the stack's own registrars, then the optional modules in the
// application's order.
class LuaWholeApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = kite::test::startClientLuaState();
        // Fatal, since the helpers below pass L straight to the Lua API.
        ASSERT_NE(L, nullptr);
    }
    // Starting the client state replaces no binding registrar, so unlike stopLuaEngine there is
    // none to put back.
    void TearDown() override { kite::ScriptEngineManager::getInstance()->removeScriptEngine(); }

    // The class table scripts reach as module.Short, pushed; nothing pushed and false when absent.
    bool pushClass(const std::string& luaName)
    {
        // Splits at the first dot: "kt.Sprite" gives module "kt" and short name "Sprite".
        const std::string module = luaName.substr(0, luaName.find('.'));
        const std::string shortName = luaName.substr(luaName.find('.') + 1);
        lua_getglobal(L, module.c_str());
        // Indexing a nil global with lua_getfield would raise an error outside any protected call,
        // so an absent module is turned away first.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua_getfield(L, -1, shortName.c_str());
        // Takes the module table out from under the class, leaving exactly one new value on the
        // stack.
        lua_remove(L, -2);
        if (lua_istable(L, -1))
            return true;
        // The value found is not a table, often nil, and has to go so that false means an
        // unchanged stack.
        lua_pop(L, 1);
        return false;
    }

    // The Lua class name of the base of the class table on top ("" for none or a base that is not
    // a class scripts reach).
    std::string baseOfTop(const std::set<std::string>& known)
    {
        // lua_getmetatable pushes nothing when there is no metatable, so this return needs no pop.
        if (!lua_getmetatable(L, -1))
            return "";
        for (const std::string& name : known) {
            // A base class is the metatable of the derived class table, and luaL_getmetatable
            // finds it by its registered name. The search tries the known names in turn, because
            // the table itself is compared and not a name stored in it. A name that is not
            // registered pushes nil, which matches nothing.
            luaL_getmetatable(L, name.c_str());
            // Here the candidate is at -1, the class's metatable at -2 and the class table at -3.
            // Raw comparison keeps an __eq metamethod from deciding.
            const bool same = lua_rawequal(L, -1, -2);
            lua_pop(L, 1);
            if (same) {
                // Removes the metatable, so the caller's class table is on top again, as on the
                // other ways out.
                lua_pop(L, 1);
                return name;
            }
        }
        // Reached when the metatable belongs to no known class. tolua++ gives classes without a
        // base a common metatable of its own, and that ends here as "".
        lua_pop(L, 1);
        return "";
    }

    lua_State* L = nullptr;
};

TEST_F(LuaWholeApi, EveryClassExistsWithItsFunctionsAndBase)
{
    rapidjson::Document manifest;
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    const auto& generated = manifest["classes"];

    const std::set<std::string> all = allClasses();
    for (const std::string& luaName : all) {
        const bool present = pushClass(luaName);
        // pushClass left nothing behind, so the loop can go on without a pop and report further
        // missing classes in the same run.
        if (!present) {
            ADD_FAILURE() << luaName << " is missing";
            continue;
        }
        // Its class table is the metatable of its objects.
        luaL_getmetatable(L, luaName.c_str());
        // Looks the class up a second way, by its full name in the registry, and requires the very
        // same table that scripts reach through the module.
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << luaName << " is not registered under its name";
        lua_pop(L, 1);

        // The expectation is settled in steps, later ones overriding earlier ones: the manifest's
        // base, then kBases, then kNoBase, and last the test that the base is itself a listed
        // class. A class absent from the manifest starts with no base and has no functions
        // checked.
        std::string expectedBase;
        if (generated.HasMember(luaName.c_str())) {
            const auto& entry = generated[luaName.c_str()];
            for (auto f = entry["functions"].MemberBegin(); f != entry["functions"].MemberEnd(); ++f) {
                // lua_getfield follows metatables, so a function inherited from a base satisfies
                // this check as well.
                lua_getfield(L, -1, f->name.GetString());
                EXPECT_TRUE(lua_isfunction(L, -1)) << luaName << "." << f->name.GetString();
                lua_pop(L, 1);
            }
            expectedBase = entry["base"].GetString();
        }
        // For ktexp.VideoPlayer this demands ktui.Widget whatever the manifest says, so a base
        // lost by the generator shows up as a mismatch.
        if (kBases.count(luaName))
            expectedBase = kBases.at(luaName);
        if (kNoBase.count(luaName))
            expectedBase = "";
        // A base no script reaches (kts.ProcessBase) gives nothing to inherit.
        if (!all.count(expectedBase))
            expectedBase = "";
        // For ktui.Button the manifest gives ktui.Widget, neither table overrides it and it is a
        // listed class, so baseOfTop must return "ktui.Widget".
        EXPECT_EQ(baseOfTop(all), expectedBase) << luaName;
        // Pops the class table left by pushClass, so the stack does not grow over the 345 classes.
        lua_pop(L, 1);
    }
    // Nothing of kt.Ref reaches the classes that inherit nothing.
    ASSERT_EQ(luaL_dostring(L, "return kts.Tween.retain == nil and kts.ArmatureAnimation.release == nil"), 0);
    // True means that both lookups gave nil, even through the metatables of the two classes.
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
}

// The generated module comes from the native headers, so a class whose constructor the headers or the
// generator lose would drop out of the manifest as well: the list above is what the classes must have.
TEST_F(LuaWholeApi, NewOnExactlyTheConstructibleClasses)
{
    const std::vector<std::string> listed = split(kConstructed);
    ASSERT_EQ(listed.size(), kConstructedCount);
    // The set answers the membership question for each class below; the vector is kept for the
    // length check, which must see repeated names.
    const std::set<std::string> constructed(listed.begin(), listed.end());
    const std::set<std::string> all = allClasses();
    for (const std::string& luaName : listed)
        EXPECT_EQ(all.count(luaName), 1u) << luaName << " is no class of the API";

    size_t withNew = 0;
    for (const std::string& luaName : all) {
        // Fatal, because lua_rawget needs a table below the key and an absent class pushes none.
        ASSERT_TRUE(pushClass(luaName)) << luaName;
        lua_pushstring(L, "new");
        // A raw read does not follow metatables, so an inherited new is not counted.
        // ktexp.VideoPlayer derives from ktui.Widget, which has its own new; an ordinary read
        // could find that one and take VideoPlayer for constructible.
        lua_rawget(L, -2);
        const bool own = lua_isfunction(L, -1);
        // Removes the value read and the class table together, which empties the stack for the
        // next class.
        lua_pop(L, 2);
        withNew += own ? 1 : 0;
        // Compares in both directions: a listed class without its own new fails, and so does an
        // unlisted class that has one. The message names the class and says which of the two
        // happened.
        EXPECT_EQ(own, constructed.count(luaName) == 1) << luaName << (own ? " has" : " lacks") << " new";
    }
    // Adds a check on the total, which also catches a repeated entry in the list that the
    // comparison by class cannot notice.
    EXPECT_EQ(withNew, kConstructedCount);
}

} // namespace
