/*
 * Builds a skeletal armature from registered records, then poses, draws and measures it.
 * init(name) finds the records, makes the bones parents first and puts them into the first frame
 * of the first movement. update then advances the animation before the top bones, and draw submits
 * the bones' displays in child order. A per-thread build record, shared with armatures made as
 * displays, refuses cycles, deep nesting and too many parts. The name map, the top-bone list and
 * the child list must agree, so bones should come and go through the methods here.
 */
#include "editor/armature/Armature.h"

#include <algorithm>
#include <new>
#include <utility>

#include "2d/DrawPrimitives.h"
#include "base/Log.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/ColliderBody.h"
#include "editor/armature/ColliderDetector.h"
#include "editor/armature/DecorativeDisplay.h"
#include "editor/armature/DisplayManager.h"
#include "editor/armature/Skin.h"
#include "editor/armature/Bone.h"
#include "editor/armature/Tween.h"
#include "math/AffineTransform.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"

namespace studio {

namespace {

const char* const kNewArmatureName = "new_armature";

bool sameBlend(const kite::BlendFunc& a, const kite::BlendFunc& b)
{
    return a.src == b.src && a.dst == b.dst;
}

// The build in progress on this thread: a bone's armature display is made inside the build of the
// bone's armature. Names of the armatures being made, outermost first (none: no build), and the
// bones and displays made so far by all of them.
struct Build
{
    std::vector<std::string> names;
    // Grows by one for a bone plus one for each display in its data. It falls back to zero only
    // when the outermost build ends, so nested armatures draw on one budget.
    int parts = 0;
    // One line for each kind of refusal: a file can repeat the same one thousands of times.
    bool reportedCycle = false;
    bool reportedDepth = false;
    bool reportedFull = false;

    bool underway() const { return !names.empty(); }
};

// One per thread, so builds on different threads neither see each other's names nor share a
// budget.
thread_local Build t_build;

// Joins the build in progress, or starts one, while an armature makes its bones.
class BuildScope
{
public:
    // The push here and the pop in the destructor pair up by scope, so the last name in the list
    // is the armature whose bones are being made now.
    explicit BuildScope(const std::string& name) { t_build.names.push_back(name); }
    ~BuildScope()
    {
        t_build.names.pop_back();
        // Only the outermost scope resets the count and the flags; doing it in a nested one would
        // give the rest of the build a fresh budget.
        if (!t_build.underway()) {
            // The names keep their room for the next build.
            t_build.parts = 0;
            t_build.reportedCycle = t_build.reportedDepth = t_build.reportedFull = false;
        }
    }
    // A copy would pop a name that it never pushed.
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

// Logs under the outermost name, because the ceiling belongs to the whole build. exchange sets the
// flag and returns its old value, so the first call logs and later ones in the same build return
// early.
void reportFull(Build& build, const char* what, const std::string& name)
{
    if (std::exchange(build.reportedFull, true))
        return;
    kite::log("Armature %s: more than %d bones and displays in one build; %s \"%s\" is not made, nor others "
              "past the ceiling",
              build.names.front().c_str(), Armature::kMaxBuildParts, what, name.c_str());
}

// A display naming an armature that is being built above it would build forever; nesting and the
// parts of one build are bounded, since shared records let a small file double its work per level.
bool refusedInBuild(const std::string& name)
{
    Build& build = t_build;
    // With no build underway the request is for an outermost armature, which has nothing above it.
    if (!build.underway())
        return false;
    const std::string& shownBy = build.names.back();
    // The whole list is searched, not just its last name: if a shows b and b shows a, the inner
    // request for a meets the list a, b and is refused.
    if (std::find(build.names.begin(), build.names.end(), name) != build.names.end()) {
        if (!std::exchange(build.reportedCycle, true))
            kite::log("Armature %s: a display shows armature \"%s\", which is already being built above it; the "
                      "display stays empty",
                      shownBy.c_str(), name.c_str());
        return true;
    }
    // The list includes the outermost armature, hence greater-than: 17 names mean that the
    // innermost is already 16 levels down, and one more is refused.
    if (build.names.size() > static_cast<size_t>(Armature::kMaxNestingDepth)) {
        if (!std::exchange(build.reportedDepth, true))
            kite::log("Armature %s: a display shows armature \"%s\" more than %d armatures deep; the display stays "
                      "empty",
                      shownBy.c_str(), name.c_str(), Armature::kMaxNestingDepth);
        return true;
    }
    // At the ceiling not even a bone without displays would fit, so the armature is refused before
    // any of it is set up.
    if (build.parts >= Armature::kMaxBuildParts) {
        reportFull(build, "armature", name);
        return true;
    }
    return false;
}

} // namespace

Armature* Armature::create()
{
    auto* armature = new (std::nothrow) Armature();
    if (armature && armature->init()) {
        armature->autorelease();
        return armature;
    }
    // An armature that failed init was not autoreleased, so it is deleted directly; if the
    // allocation gave null, delete does nothing.
    delete armature;
    return nullptr;
}

Armature* Armature::create(const std::string& name)
{
    auto* armature = new (std::nothrow) Armature();
    if (armature && armature->init(name)) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}

Armature* Armature::create(const std::string& name, Bone* parentBone)
{
    auto* armature = new (std::nothrow) Armature();
    if (armature && armature->init(name, parentBone)) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}

Armature::Armature() = default;

Armature::~Armature()
{
    // A particle display points at its armature without being its child; a script may hold the
    // display on after the armature goes.
    for (const auto& entry : _boneDic) {
        DisplayManager* manager = entry.second->getDisplayManager();
        if (!manager)
            continue;
        for (DecorativeDisplay* deco : manager->getDecorativeDisplayList()) {
            kite::Node* display = deco->getDisplay();
            if (display && display->getParent() == this)
                display->setParent(nullptr);
        }
    }
    // Bones a script holds on must not point back at this armature.
    for (const auto& entry : _boneDic)
        if (entry.second->getArmature() == this)
            entry.second->setArmature(nullptr);
    // Cleared only after both passes above, which reach the bones through this map.
    _boneDic.clear();
    _topBones.clear();
    if (_animation) {
        // Something else may hold the animation longer than this armature lives, so it must drop
        // its pointer back before the reference is released.
        _animation->forgetArmature();
        _animation->release();
    }
    if (_armatureData)
        _armatureData->release();
}

bool Armature::init()
{
    return init("");
}

bool Armature::init(const std::string& name, Bone* parentBone)
{
    // Stored before the bones are made, so that getParentBone already answers when addBone hands
    // this armature to each of them.
    _parentBone = parentBone;
    return init(name);
}

// A non-empty name builds the bones from registered records; an empty one registers a blank pair
// of records under kNewArmatureName. False means that the build refused the name, the node or the
// animation could not be set up, or a record was missing, and create then deletes the armature.
bool Armature::init(const std::string& name)
{
    // Must be asked before the name joins the build list: afterwards the search would find the
    // armature itself and take it for a cycle.
    if (!name.empty() && refusedInBuild(name))
        return false;
    if (!Node::init())
        return false;
    removeAllChildren();

    ArmatureAnimation* animation = ArmatureAnimation::create(this);
    if (!animation)
        return false;
    setAnimation(animation);

    _boneDic.clear();
    _topBones.clear();
    _blendFunc = kite::BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!name.empty()) {
        AnimationData* animationData = manager->getAnimationData(name);
        ArmatureData* armatureData = manager->getArmatureData(name);
        // Bones and their first poses need both records.
        if (!animationData || !armatureData) {
            kite::log("Armature: no %s named \"%s\" is registered", !armatureData ? "armature data" : "animation data",
                      name.c_str());
            return false;
        }
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);

        // Lives to the end of this branch, so an armature made as a display in the loop enters
        // init with this name already on the list.
        BuildScope build(name);
        // Without a movement the bones are still made, but they keep the hidden state that
        // createBoneInChain leaves them in.
        MovementData* firstMovement = nullptr;
        if (!animationData->movementNames.empty())
            firstMovement = animationData->getMovement(animationData->movementNames.front());

        for (auto& entry : armatureData->bones) {
            // The bone may exist already, because making an earlier child made its parents too;
            // the call then just returns it.
            Bone* bone = createBone(entry.first);
            if (!bone || !firstMovement)
                continue;
            // Every bone starts in the first frame of the first movement.
            MovementBoneData* track = firstMovement->getMovementBoneData(bone->getName());
            if (!track || track->frames.empty())
                continue;
            FrameData* frame = track->getFrameData(0);
            bone->getTweenData()->copy(frame);
            bone->changeDisplayWithIndex(frame->displayIndex, false);
        }
        // The order matters: the bones are updated in their starting pose before updateOffsetPoint
        // measures their displays.
        update(0);
        updateOffsetPoint();
    } else {
        // Replaces the empty name set above, so the node and its records carry the same one.
        setName(kNewArmatureName);
        auto* armatureData = new (std::nothrow) ArmatureData();
        auto* animationData = new (std::nothrow) AnimationData();
        if (!armatureData || !animationData) {
            delete armatureData;
            delete animationData;
            return false;
        }
        armatureData->name = kNewArmatureName;
        animationData->name = kNewArmatureName;
        manager->addArmatureData(kNewArmatureName, armatureData, "");
        manager->addAnimationData(kNewArmatureName, animationData, "");
        setArmatureData(armatureData);
        _animation->setAnimationData(animationData);
        // Gives up the references that came with new; this armature and its animation hold their
        // own by now.
        armatureData->release();
        animationData->release();
    }

    setGLProgramState(
        kite::GLProgramState::getOrCreateWithGLProgramName(kite::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // Opacity and colour set on the armature reach its bones, which are its child nodes.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void Armature::setArmatureData(ArmatureData* armatureData)
{
    kite::ktRetainAssign(_armatureData, armatureData);
}

void Armature::setAnimation(ArmatureAnimation* animation)
{
    if (animation == _animation)
        return;
    // The bones' tweens raise their frame events on the animation that plays them.
    for (const auto& entry : _boneDic)
        if (Tween* tween = entry.second->getTween())
            tween->setAnimation(animation);
    // Last: the old animation is let go once this armature is done with itself.
    kite::ktRetainAssign(_animation, animation);
}

Bone* Armature::createBone(const std::string& boneName)
{
    // Fresh for each outer call, as it lists just the bones whose parents are being made at the
    // moment.
    std::vector<std::string> chain;
    return createBoneInChain(boneName, chain);
}

// Recursion makes the parent first, so that addBone can find it in the map. Null means a name
// without bone data, a bone past the build's ceiling or a failed allocation. The chain holds the
// bones from the first request down to the current one.
Bone* Armature::createBoneInChain(const std::string& boneName, std::vector<std::string>& chain)
{
    // Ends the recursion at a parent that is already there, and keeps an existing bone from being
    // counted twice.
    if (Bone* existing = getBone(boneName))
        return existing;
    BoneData* boneData = _armatureData ? _armatureData->getBoneData(boneName) : nullptr;
    if (!boneData)
        return nullptr;
    if (t_build.underway()) {
        // Checked before the parents: a refused bone costs no walk up its chain.
        const int parts = 1 + static_cast<int>(boneData->displays.size());
        // Subtracting from the ceiling avoids a sum that could overflow. With 8190 parts made, a
        // bone with 2 displays needs 3, and 8190 > 8189 refuses it; with 8189 made it just fits.
        if (t_build.parts > kMaxBuildParts - parts) {
            reportFull(t_build, "bone", boneName);
            return nullptr;
        }
        // Charged before the parents are made, so their own checks already see this bone's share.
        t_build.parts += parts;
    }

    // A parent that names no bone, or a parent chain that comes back to this bone, makes a top bone.
    std::string parentName = boneData->parent;
    if (!parentName.empty()) {
        // Added before the search, so a bone naming itself is caught as well. If c has parent b
        // and b has parent c, a request for c reaches b with the chain c, b; b finds c there and
        // becomes the top bone, with c below it.
        chain.push_back(boneName);
        if (std::find(chain.begin(), chain.end(), parentName) != chain.end()) {
            kite::log("Armature %s: the parents of bone \"%s\" form a loop; it becomes a top bone", getName().c_str(),
                      boneName.c_str());
            parentName.clear();
        } else if (!_armatureData->getBoneData(parentName)) {
            kite::log("Armature %s: bone \"%s\" names a parent \"%s\" that is not a bone; it becomes a top bone",
                      getName().c_str(), boneName.c_str(), parentName.c_str());
            parentName.clear();
        } else if (!createBoneInChain(parentName, chain)) {
            // The parent could not be made, for instance because the ceiling was reached. This
            // bone is already paid for and is still made, as a top bone.
            parentName.clear();
        }
        chain.pop_back();
    }

    Bone* bone = Bone::create(boneName);
    if (!bone)
        return nullptr;
    // The bone joins the armature before it gets its data, so it already knows its armature while
    // setBoneData runs.
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    // Index -1 selects no display, so the bone stays hidden until a frame or a caller picks one.
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

// An unknown parent name has the same result as an empty one: a top bone. Whatever its parent
// bone, the bone becomes a direct child node of the armature, which lets draw walk one flat list.
// Its name must be set beforehand, since it is the map key.
void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (!bone)
        return;
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent)
        parent->addChildBone(bone);
    else
        _topBones.pushBack(bone);
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const
{
    return _boneDic.at(name);
}

void Armature::removeBone(Bone* bone, bool recursion)
{
    if (!bone)
        return;
    // Kept alive until it has left every list.
    bone->retain();
    // Done while the bone is still whole, so that the player no longer steps the tween of a bone
    // that has left.
    if (_animation)
        _animation->removeTween(bone->getTween());
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _topBones.eraseObject(bone);
    // The name must still be the one the bone was added under, as it is the key.
    _boneDic.erase(bone->getName());
    removeChild(bone, true);
    bone->release();
}

// Moves a bone under another one, or makes it a top bone when the name is empty or unknown. The
// armature's child list is left alone, because bones are its direct children whatever their parent
// bone.
void Armature::changeBoneParent(Bone* bone, const std::string& parentName)
{
    if (!bone)
        return;
    if (Bone* oldParent = bone->getParentBone()) {
        oldParent->getChildren().eraseObject(bone);
        bone->setParentBone(nullptr);
    }
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent) {
        parent->addChildBone(bone);
        _topBones.eraseObject(bone);
    } else if (!_topBones.contains(bone)) {
        // Reached only if the bone is not listed yet; a second entry would make update run it
        // twice in one step.
        _topBones.pushBack(bone);
    }
}

void Armature::update(float dt)
{
    // The animation goes first, so the bones work from this step's tweened values. Bones with a
    // parent bone are not in _topBones and are left to their parents.
    _animation->update(dt);
    for (Bone* bone : _topBones)
        bone->update(dt);
    // Cleared after the bones have run, so that during their update they can still see that the
    // armature's transform changed.
    _armatureTransformDirty = false;
}

void Armature::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit()
{
    Node::onExit();
    unscheduleUpdate();
}

// The base call clears _nodeToParentDirty when it recomputes the matrix, so the change is noted
// first, in a flag that lasts until the next update.
const kite::Mat4& Armature::getNodeToParentTransform() const
{
    if (_nodeToParentDirty)
        _armatureTransformDirty = true;
    return Node::getNodeToParentTransform();
}

void Armature::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    // Comes before the uses of _modelView below, which this call brings up to date.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);
    // draw follows the order of _children, so they must be sorted by then.
    sortAllChildren();
    draw(renderer, _modelView, flags);
    _director->popMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Armature::draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags)
{
    for (Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) {
            // Children that are not bones take the ordinary visit.
            child->visit(renderer, transform, flags);
            continue;
        }
        Node* node = bone->getDisplayRenderNode();
        if (!node)
            continue;
        switch (static_cast<DisplayType>(bone->getDisplayRenderNodeType())) {
        case DisplayType::Sprite: {
            // The type kept with the render node justifies the cast, here and in the armature
            // case; a node stored under the wrong type would be misread.
            auto* skin = static_cast<Skin*>(node);
            skin->updateTransform();
            // A bone's own non-default blend wins. Otherwise, if the armature is at the default
            // too but the texture is not premultiplied, the non-premultiplied blend is used, since
            // the default would add colours not yet weighted by alpha. In the remaining cases the
            // armature's blend applies.
            const kite::BlendFunc& boneBlend = bone->getBlendFunc();
            if (!sameBlend(boneBlend, kite::BlendFunc::ALPHA_PREMULTIPLIED)) {
                skin->setBlendFunc(boneBlend);
            } else if (sameBlend(_blendFunc, kite::BlendFunc::ALPHA_PREMULTIPLIED) && skin->getTexture() &&
                       !skin->getTexture()->hasPremultipliedAlpha()) {
                skin->setBlendFunc(kite::BlendFunc::ALPHA_NON_PREMULTIPLIED);
            } else {
                skin->setBlendFunc(_blendFunc);
            }
            skin->draw(renderer, transform, flags);
            break;
        }
        case DisplayType::Armature:
            // The child's bones already carry this bone's transform.
            static_cast<Armature*>(node)->draw(renderer, transform, flags);
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

// Unites the bones' boxes in the armature's own space and maps the result into its parent's space.
// Bones with a zero box are skipped, so a hidden one does not stretch the result. Widths of 10 to
// 30 and 20 to 50 unite to 10 to 50.
kite::Rect Armature::getBoundingBox() const
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    kite::Rect box;
    for (Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone)
            continue;
        kite::Rect r = bone->getDisplayManager()->getBoundingBox();
        if (r.equals(kite::Rect::ZERO))
            continue;
        // The first real box sets the limits outright; starting from the zeros would pull the
        // origin into the union.
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    return kite::RectApplyTransform(box, getNodeToParentTransform());
}

// Sets size, offset and anchor so that the armature's origin stays its pivot. A box at (-20, 0)
// sized 100 by 50 gives the offset (20, 0) and the anchor (0.2, 0); setAnchorPoint then works out
// 100 * 0.2 - 20 = 0. Size and offset must be set before that call, which reads both.
void Armature::updateOffsetPoint()
{
    const kite::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint = kite::Vec2(-rect.origin.x, -rect.origin.y);
    // An empty side would divide by zero, so the anchor then stays as it was.
    if (rect.size.width != 0 && rect.size.height != 0)
        setAnchorPoint(kite::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
}

void Armature::setAnchorPoint(const kite::Vec2& point)
{
    if (point.equals(_anchorPoint))
        return;
    _anchorPoint = point;
    // Measured from the armature's origin, hence the offset is taken away. The second value is
    // measured from the corner of the box, and it is the one getAnchorPointInPoints returns.
    _anchorPointInPoints = kite::Vec2(_contentSize.width * _anchorPoint.x - _offsetPoint.x,
                                      _contentSize.height * _anchorPoint.y - _offsetPoint.y);
    _realAnchorPointInPoints = kite::Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

// Walks the children backwards, because draw goes forwards: the bone drawn last lies on top and is
// found first. The signed index lets an empty list start at -1 and skip the loop.
Bone* Armature::getBoneAtPoint(float x, float y) const
{
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        auto* bone = dynamic_cast<Bone*>(_children.at(i));
        if (bone && bone->getDisplayManager()->containPoint(x, y))
            return bone;
    }
    return nullptr;
}

void Armature::setParentBone(Bone* parentBone)
{
    _parentBone = parentBone;
    // The bones are given the same armature again so that they can take up its new parent bone.
    for (auto& entry : _boneDic)
        entry.second->setArmature(this);
}

void Armature::drawContour()
{
    for (auto& entry : _boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector)
            continue;
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const std::vector<kite::Vec2>& vertices = body->getCalculatedVertexList();
            if (!vertices.empty())
                kite::DrawPrimitives::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), true);
        }
    }
}

} // namespace studio
