#include "2d/Node.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

// GCC 12 reports false maybe-uninitialized warnings inside <regex> when building with sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "2d/ActionManager.h"
#include "2d/Camera.h"
#include "2d/ChildChecks.h"
#include "2d/ComponentContainer.h"
#include "2d/ProtectedNode.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteDraw.h"
#include "base/Log.h"
#include "base/Prefetch.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "base/Scheduler.h"
#include "base/ScriptEngineManager.h"
#include "base/StringUtils.h"
#include "renderer/GLProgramState.h"

namespace kite {

int Node::s_globalOrderOfArrival = 1;

namespace {

constexpr float kDegToRad = 0.0174532924f;
constexpr float kRadToDeg = 57.2957802f;
constexpr uint32_t kDirtyMask = Node::TRANSFORM_CHANGED_FLAG | Node::CONTENT_SIZE_CHANGED_FLAG;

// How many siblings ahead the visit asks for memory, and which lines: large scenes outgrow the caches. A
// node keeps what a visit touches in its first lines (hotBytes of them) and a subclass in the first lines
// it adds; the lines between are left alone, so that they take no memory bandwidth.
constexpr ssize_t kPrefetchAhead = 4;

// A finite matrix that keeps z apart from x and y: only entries 0, 1, 4, 5 (the 2×2 part), 12, 13 (the
// x, y translation), 10 and 14 (z's scale and offset) may differ from the identity. The product of two
// such matrices is one again, and its entries come out of a few multiply-adds: the terms the full product
// adds besides are products with exact zeros, so they change no value (a zero may change sign, which no
// vertex position shows). Infinities and NaNs would turn those zeros into NaN, hence "finite".
inline bool allFinite(float a, float b, float c, float d, float e, float f, float g, float h)
{
    // A NaN makes the sum NaN, an infinity makes it infinite or NaN, and s - s is 0 only for a finite s. A sum
    // of finite entries that overflows answers false too, which only sends the matrix the general way.
    const float sum = ((a + b) + (c + d)) + ((e + f) + (g + h));
    return sum - sum == 0.f;
}

inline bool isPlanarFinite(const float* m)
{
    return m[2] == 0.f && m[3] == 0.f && m[6] == 0.f && m[7] == 0.f && m[8] == 0.f && m[9] == 0.f && m[11] == 0.f &&
           m[15] == 1.f && allFinite(m[0], m[1], m[4], m[5], m[10], m[12], m[13], m[14]);
}

template <size_t HotBytes, size_t SubclassHotBytes>
__attribute__((always_inline)) inline void prefetchNodeLines(const Node* node)
{
    const char* bytes = reinterpret_cast<const char*>(node);
    prefetchLines(bytes, HotBytes);
    prefetchLines(bytes + sizeof(Node), SubclassHotBytes);
}

// An empty name hashes to 0, the hash of a node whose name was never set.
size_t hashOfName(const std::string& name)
{
    return name.empty() ? 0 : std::hash<std::string>()(name);
}

ScriptEngineProtocol* installedScriptEngine()
{
    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    return manager ? manager->getScriptEngine() : nullptr;
}

} // namespace

// The levels of a name pattern, each compiled once per enumeration.
struct Node::NamePattern
{
    std::vector<std::regex> levels;
};

int Node::nextOrderOfArrival()
{
    int value = s_globalOrderOfArrival;
    // Wraps instead of overflowing after 2^31 adds and reorders.
    s_globalOrderOfArrival = static_cast<int>(static_cast<unsigned int>(s_globalOrderOfArrival) + 1u);
    return value;
}

bool nodeComparisonLess(Node* n1, Node* n2)
{
    return n1->getLocalZOrder() < n2->getLocalZOrder() ||
           (n1->getLocalZOrder() == n2->getLocalZOrder() && n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

Node::Node()
{
    _director = Director::getInstance();
    _actionManager = _director->getActionManager();
    if (_actionManager)
        _actionManager->retain();
    _scheduler = _director->getScheduler();
    if (_scheduler)
        _scheduler->retain();
    _eventDispatcher = _director->getEventDispatcher();
    if (_eventDispatcher)
        _eventDispatcher->retain();

    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node()
{
    if (_luaUpdateHandler) {
        if (ScriptEngineProtocol* engine = installedScriptEngine())
            engine->removeScriptHandler(_luaUpdateHandler);
        _luaUpdateHandler = 0;
    }
    if (_userObject) {
        _userObject->release();
        _userObject = nullptr;
    }
    if (_glProgramState) {
        _glProgramState->release();
        _glProgramState = nullptr;
    }
    for (Node* child : _children)
        child->_parent = nullptr;
    // A child taken out without cleanup keeps its actions paused, and the action manager
    // keeps a reference for them. When this node's reference and that one are all the child
    // has, nothing can add it anywhere again: its actions go, so it goes with this node
    // instead of living on held by actions that never run. A child someone else holds keeps
    // them. Only the child's own actions: each level lets go of its own children.
    for (Node* child : _children) {
        ActionManager* actions = child->_actionManager;
        if (actions && actions->getNumberOfRunningActionsInTarget(child) > 0 && child->getReferenceCount() == 2)
            actions->removeAllActionsFromTarget(child);
    }

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
    }
}

Node* Node::create()
{
    return ktCreate(new (std::nothrow) Node(), [&](Node* node) { return node->init(); });
}

bool Node::init()
{
    return true;
}

std::string Node::getDescription() const
{
    return StringUtils::format("<Node | Tag = %d", _tag);
}

std::string Node::keptPartReason(const Node* part) const
{
    (void)part;
    return "the node is another node's own part and stays where that node keeps it";
}

// ---- Z order -------------------------------------------------------------------

void Node::setLocalZOrder(int localZOrder)
{
    if (localZOrder == _localZOrder)
        return;
    // The parent reorders first, while the old order is still stored: a batch node skips a
    // reorder that changes nothing, and would see none if the new order were already in place.
    // Held meanwhile: a particle batch's reorder runs the system's update, which may remove it.
    retain();
    if (_parent)
        _parent->reorderChild(this, localZOrder);
    _localZOrder = localZOrder;
    _eventDispatcher->setDirtyForNode(this);
    release();
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (globalZOrder == _globalZOrder)
        return;
    _globalZOrder = globalZOrder;
    _eventDispatcher->setDirtyForNode(this);
}

// ---- Placement setters ---------------------------------------------------------

void Node::setScaleX(float scaleX)
{
    if (scaleX == _scaleX)
        return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY)
{
    if (scaleY == _scaleY)
        return;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ)
{
    if (scaleZ == _scaleZ)
        return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale)
{
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale)
        return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
        return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setPosition(const Vec2& position)
{
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y)
{
    assignPosition(x, y);
}

void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x)
{
    setPosition(x, _position.y);
}

void Node::setPositionY(float y)
{
    setPosition(_position.x, y);
}

void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setPositionZ(float positionZ)
{
    if (positionZ == _positionZ)
        return;
    _positionZ = positionZ;
    markTransformDirty();
}

void Node::setNormalizedPosition(const Vec2& position)
{
    if (_normalizedPosition.equals(position))
        return;
    _normalizedPosition = position;
    _normalizedPositionActive = true;
    _normalizedPositionChanged = true;
    markTransformDirty();
}

void Node::setSkewX(float skewX)
{
    if (skewX == _skewX)
        return;
    _skewX = skewX;
    updateScalesAndMovesOnly();
    markTransformDirty();
}

void Node::setSkewY(float skewY)
{
    if (skewY == _skewY)
        return;
    _skewY = skewY;
    updateScalesAndMovesOnly();
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (_anchorPoint.equals(anchorPoint))
        return;
    _anchorPoint = anchorPoint;
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize)
{
    if (_contentSize.equals(contentSize))
        return;
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _contentSizeChanged = true;
    markTransformDirty();
}

void Node::setVisible(bool visible)
{
    if (visible == _visible)
        return;
    _visible = visible;
    if (_visible)
        markTransformDirty();
}

void Node::setRotation(float rotation)
{
    if (_rotationSkewX == rotation)
        return;
    _rotationSkewX = _rotationSkewY = rotation;
    markTransformDirty();
    updateRotationQuat();
    updateScalesAndMovesOnly();
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotation3DX == rotation.x && _rotation3DY == rotation.y && _rotationSkewX == rotation.z)
        return;
    markTransformDirty();
    _rotation3DX = rotation.x;
    _rotation3DY = rotation.y;
    _rotationSkewX = _rotationSkewY = rotation.z;
    updateRotationQuat();
    updateScalesAndMovesOnly();
}

void Node::setRotationQuat(const Quaternion& quat)
{
    _rotationQuat = quat;
    updateRotation3D();
    updateScalesAndMovesOnly();
    markTransformDirty();
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationSkewX == rotationX)
        return;
    _rotationSkewX = rotationX;
    markTransformDirty();
    updateRotationQuat();
    updateScalesAndMovesOnly();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationSkewY == rotationY)
        return;
    _rotationSkewY = rotationY;
    markTransformDirty();
    updateRotationQuat();
    updateScalesAndMovesOnly();
}

void Node::updateRotationQuat()
{
    const float hx = _rotation3DX * 0.5f * kDegToRad;
    const float hy = _rotation3DY * 0.5f * kDegToRad;
    // With differing Z angles the Z part is applied separately by the composition.
    const float hz = _rotationSkewX == _rotationSkewY ? _rotationSkewX * -0.5f * kDegToRad : 0.f;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D()
{
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotation3DX = std::atan2(2.f * (w * x + y * z), 1.f - 2.f * (x * x + y * y)) * kRadToDeg;
    _rotation3DY = std::asin(2.f * (w * y - z * x)) * kRadToDeg;
    // The plain arc tangent folds Z angles into -90..90.
    _rotationSkewX = -std::atan(2.f * (w * z + x * y) / (1.f - 2.f * (y * y + z * z))) * kRadToDeg;
    _rotationSkewY = _rotationSkewX;
}

void Node::ignoreAnchorPointForPosition(bool ignore)
{
    if (ignore == _ignoreAnchorPointForPosition)
        return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    CGAffineToGL(additionalTransform, _additionalTransform.m);
    _additionalTransformActive = true;
    updateScalesAndMovesOnly();
    markTransformDirty();
}

void Node::setAdditionalTransform(Mat4* additionalTransform)
{
    if (additionalTransform) {
        _additionalTransform = *additionalTransform;
        _additionalTransformActive = true;
    } else {
        _additionalTransformActive = false;
    }
    updateScalesAndMovesOnly();
    markTransformDirty();
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    _nodeToParent = transform;
    _nodeToParentDirty = false;
    _transformChanged = true;
    _parentToNodeDirty = true;
}

// ---- Matrices ------------------------------------------------------------------

struct Node::ScaleTranslation
{
    float scaleX, scaleY, scaleZ;
    float x, y, z;
};

void Node::updateScalesAndMovesOnly()
{
    const bool needsSkew = _skewX != 0.f || _skewY != 0.f;
    const bool unrotated = _rotationSkewX == _rotationSkewY && _rotationQuat.x == 0.f && _rotationQuat.y == 0.f &&
                           _rotationQuat.z == 0.f && _rotationQuat.w == 1.f;
    _scalesAndMovesOnly = unrotated && !needsSkew && !_additionalTransformActive;
}

__attribute__((always_inline)) inline bool Node::localScaleTranslation(ScaleTranslation* out) const
{
    if (!_scalesAndMovesOnly)
        return false;
    // The same numbers as the general path of getNodeToParentTransform, without its products.
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    const Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    if (_anchorPointInPoints.x != 0.f || _anchorPointInPoints.y != 0.f) {
        x -= anchor.x;
        y -= anchor.y;
    }
    *out = {_scaleX, _scaleY, _scaleZ, (x + anchor.x) - anchor.x, (y + anchor.y) - anchor.y, _positionZ};
    return true;
}

const Mat4& Node::getNodeToParentTransform() const
{
    if (!_nodeToParentDirty)
        return _nodeToParent;

    ScaleTranslation local;
    if (localScaleTranslation(&local)) {
        // Most nodes only move and scale.
        float* m = _nodeToParent.m;
        m[0] = local.scaleX;
        m[1] = m[2] = m[3] = 0.f;
        m[5] = local.scaleY;
        m[4] = m[6] = m[7] = 0.f;
        m[10] = local.scaleZ;
        m[8] = m[9] = m[11] = 0.f;
        m[12] = local.x;
        m[13] = local.y;
        m[14] = local.z;
        m[15] = 1.f;
        _nodeToParentDirty = false;
        return _nodeToParent;
    }

    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    const bool needsSkew = _skewX != 0.f || _skewY != 0.f;
    const bool anchorIsZero = _anchorPointInPoints.x == 0.f && _anchorPointInPoints.y == 0.f;
    const Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    if (!needsSkew && !anchorIsZero) {
        x -= anchor.x;
        y -= anchor.y;
    }

    Mat4 translation;
    Mat4::createTranslation(x + anchor.x, y + anchor.y, z, &translation);
    Mat4::createRotation(_rotationQuat, &_nodeToParent);

    if (_rotationSkewX != _rotationSkewY) {
        const float rx = -_rotationSkewX * kDegToRad;
        const float ry = -_rotationSkewY * kDegToRad;
        const float cx = std::cos(rx), sx = std::sin(rx);
        const float cy = std::cos(ry), sy = std::sin(ry);
        float* m = _nodeToParent.m;
        const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5], m8 = m[8], m9 = m[9];
        m[0] = cy * m0 - sx * m1;
        m[4] = cy * m4 - sx * m5;
        m[8] = cy * m8 - sx * m9;
        m[1] = sy * m0 + cx * m1;
        m[5] = sy * m4 + cx * m5;
        m[9] = sy * m8 + cx * m9;
    }

    Mat4::multiply(translation, _nodeToParent, &_nodeToParent);
    _nodeToParent.translate(-anchor.x, -anchor.y, 0.f);

    float* m = _nodeToParent.m;
    if (_scaleX != 1.f) {
        m[0] *= _scaleX;
        m[1] *= _scaleX;
        m[2] *= _scaleX;
    }
    if (_scaleY != 1.f) {
        m[4] *= _scaleY;
        m[5] *= _scaleY;
        m[6] *= _scaleY;
    }
    if (_scaleZ != 1.f) {
        m[8] *= _scaleZ;
        m[9] *= _scaleZ;
        m[10] *= _scaleZ;
    }

    if (needsSkew) {
        Mat4 skew;
        skew.m[1] = std::tan(_skewY * kDegToRad);
        skew.m[4] = std::tan(_skewX * kDegToRad);
        _nodeToParent.multiply(skew);
        if (!anchorIsZero) {
            const float px = _anchorPointInPoints.x, py = _anchorPointInPoints.y;
            m[12] += -m[0] * px - m[4] * py;
            m[13] += -m[1] * px - m[5] * py;
        }
    }

    if (_additionalTransformActive)
        _nodeToParent.multiply(_additionalTransform);

    _nodeToParentDirty = false;
    return _nodeToParent;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform t;
    GLToCGAffine(getNodeToParentTransform().m, &t);
    return t;
}

const Mat4& Node::getParentToNodeTransform() const
{
    if (_parentToNodeDirty) {
        _parentToNode = getNodeToParentTransform().getInversed();
        _parentToNodeDirty = false;
    }
    return _parentToNode;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform t;
    GLToCGAffine(getParentToNodeTransform().m, &t);
    return t;
}

Mat4 Node::getNodeToWorldTransform() const
{
    Mat4 t = getNodeToParentTransform();
    for (Node* p = _parent; p; p = p->getParent())
        Mat4::multiply(p->getNodeToParentTransform(), t, &t);
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    AffineTransform t = getNodeToParentAffineTransform();
    for (Node* p = _parent; p; p = p->getParent())
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    return t;
}

Mat4 Node::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Mat4 Node::transform(const Mat4& parentTransform)
{
    Mat4 result;
    Mat4::multiply(parentTransform, getNodeToParentTransform(), &result);
    return result;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    Vec3 out;
    getWorldToNodeTransform().transformVector(worldPoint.x, worldPoint.y, 0.f, 1.f, &out);
    return Vec2(out.x, out.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    Vec3 out;
    getNodeToWorldTransform().transformVector(nodePoint.x, nodePoint.y, 0.f, 1.f, &out);
    return Vec2(out.x, out.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Rect Node::getBoundingBox() const
{
    Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

void Node::updateTransform()
{
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateTransform();
}

// ---- Children ------------------------------------------------------------------

void Node::addChild(Node* child)
{
    // Scripts can pass nil; a null child would be dereferenced below.
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder)
{
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    addChild(child, localZOrder, child->getName());
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    addChildHelper(child, localZOrder, -1, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    if (!acceptsChild(this, child, "Node::addChild"))
        return;
    if (_children.empty())
        _children.reserve(4);
    _transformChanged = true;
    _childrenNeedSort = true;
    _children.pushBack(child);
    child->_localZOrder = localZOrder;
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());

    enterAddedChild(child);
}

void Node::enterAddedChild(Node* child)
{
    // The child's enter handler may remove it, or this node.
    const Hold holdThis(_running ? this : nullptr);
    if (_running) {
        const Hold holdChild(child);
        child->onEnter();
        if (_transitionFinished && child->_parent == this)
            child->onEnterTransitionDidFinish();
    }
    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : _children) {
        if (child && child->_tag == tag)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    const size_t hash = hashOfName(name);
    for (Node* child : _children) {
        if (child->_nameHash == hash && child->_name == name)
            return child;
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const
{
    const size_t length = name.length();
    size_t start = 0;
    bool recursive = false;
    if (length > 2 && name[0] == '/' && name[1] == '/') {
        recursive = true;
        start = 2;
    }
    std::string rest = name.substr(start);
    if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
        rest.erase(rest.size() - std::min<size_t>(3, rest.size()));
        rest.insert(0, "[[:alnum:]]+/");
    }

    // Every level is compiled up front: a level that does not compile can match nothing, so
    // neither can the whole pattern.
    NamePattern pattern;
    size_t from = 0;
    while (true) {
        const size_t slash = rest.find('/', from);
        const std::string level = rest.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        try {
            pattern.levels.emplace_back(level, std::regex::ECMAScript);
        } catch (const std::regex_error&) {
            return;
        }
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }

    if (recursive)
        doEnumerateRecursive(this, pattern, callback);
    else
        doEnumerate(pattern, 0, callback);
}

bool Node::doEnumerate(const NamePattern& pattern, size_t level, const std::function<bool(Node*)>& callback) const
{
    const std::regex& expression = pattern.levels[level];
    const bool lastLevel = level + 1 == pattern.levels.size();
    // The callback may remove or free children: walk a held copy, past those that left.
    const Vector<Node*> children(_children);
    for (Node* child : children) {
        if (child->_parent != this)
            continue;
        if (!std::regex_match(child->_name, expression))
            continue;
        if (lastLevel) {
            if (callback(child))
                return true;
        } else if (child->doEnumerate(pattern, level + 1, callback)) {
            return true;
        }
    }
    return false;
}

bool Node::doEnumerateRecursive(const Node* node, const NamePattern& pattern,
                                const std::function<bool(Node*)>& callback) const
{
    if (node->doEnumerate(pattern, 0, callback))
        return true;
    const Vector<Node*> children(node->getChildren());
    for (Node* child : children) {
        if (child->_parent == node && doEnumerateRecursive(child, pattern, callback))
            return true;
    }
    return false;
}

void Node::setParent(Node* parent)
{
    _parent = parent;
    _cleanedWithParent = false;
    if (parent)
        parent->_listsGrew = true;
    markTransformDirty();
}

Scene* Node::getScene() const
{
    if (!_parent)
        return nullptr;
    Node* root = _parent;
    while (root->getParent())
        root = root->getParent();
    return dynamic_cast<Scene*>(root);
}

void Node::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    Node* parent = _parent;
    if (!parent || !mayMovePart(this, "Node::removeFromParent"))
        return;
    const Hold holdThis(this);
    parent->removeChild(this, cleanup);
    // Gone, going, or listed still (a subclass kept it, or a handler added it back): done.
    if (_parent != parent || _detaching || parent->_children.contains(this))
        return;
    if (auto* holder = dynamic_cast<ProtectedNode*>(parent))
        holder->removeProtectedChild(this, cleanup);
    // Still linked and not on its way out: no list of the parent holds it (a node placed in the
    // parent's space by code that never listed it), so the link is all there is to undo.
    if (_parent != parent || _detaching)
        return;
    if (cleanup)
        this->cleanup();
    // Its cleanup handler may have placed it elsewhere.
    if (_parent == parent)
        setParent(nullptr);
}

void Node::removeChild(Node* child, bool cleanup)
{
    // A part of this node is one of its own lists; asked for by a caller, it stays.
    if (child && child->_parent == this && !mayMovePart(child, "Node::removeChild"))
        return;
    if (_children.empty())
        return;
    ssize_t index = _children.getIndex(child);
    if (index != -1)
        detachFrom(_children, child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
}

void Node::detachFrom(Vector<Node*>& list, Node* child, ssize_t index, bool doCleanup)
{
    if (child->_detaching)
        return;
    const Hold holdThis(this);
    const Hold holdChild(child);
    child->_detaching = true;
    if (child->hasEntered()) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Cleaned already by this node's own cleanup while the list empties: once is the rule.
    if (doCleanup && !child->_cleanedWithParent)
        child->cleanup();
    child->setParent(nullptr);

    // The exit handlers may have changed the list; erase the child where it is now.
    if (index >= list.size() || list.at(index) != child)
        index = list.getIndex(child);
    if (index != -1)
        list.erase(index);
    child->_detaching = false;
    onChildDetached(child);
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    detachAll(_children, cleanup);
}

void Node::detachAll(Vector<Node*>& list, bool doCleanup)
{
    const Hold holdThis(this);
    const Emptying emptying(this, list);
    // Each child is unlisted as it leaves, before the next one's handlers run: they may give it a
    // new parent, even one below this node, and nothing may then reach it from here. The one
    // leaving is first in the list unless parts stay ahead of it.
    forEachChildStill(list, [this, &list, doCleanup](Node* child) {
        // Parts stay with what keeps them; the rest of the list goes.
        if (!child->_keeper)
            detachFrom(list, child, 0, doCleanup);
    });
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (!isChildOf(this, child, "Node::reorderChild"))
        return;
    _childrenNeedSort = true;
    child->setOrderOfArrival(nextOrderOfArrival());
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren()
{
    if (!_childrenNeedSort)
        return;
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    _childrenNeedSort = false;
}

void Node::setName(const std::string& name)
{
    _name = name;
    _nameHash = hashOfName(name);
}

void Node::setUserObject(Ref* userObject)
{
    // The old user object may hold the only reference to this node: it goes last.
    ktRetainAssign(_userObject, userObject);
}

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    ktRetainAssign(_glProgramState, glProgramState);
}

void Node::setGLProgram(GLProgram* glProgram)
{
    if (_glProgramState && _glProgramState->getGLProgram() == glProgram)
        return;
    ktRetainAssign(_glProgramState, GLProgramState::getOrCreateWithGLProgram(glProgram));
}

GLProgram* Node::getGLProgram() const
{
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// ---- Visiting ------------------------------------------------------------------

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::_visitingCamera;
    return !camera || (camera->getCameraFlag() & _cameraMask) != 0;
}

// Both visits' flag handling; inline so that each caller keeps only its own branch.
__attribute__((always_inline)) inline uint32_t
Node::processParentFlagsOn(const Mat4& parentTransform, uint32_t parentFlags, bool parentPlanar, bool visibleByCamera)
{
    // A detached node has no parent size to follow; its normalized position waits for one.
    if (_normalizedPositionActive && _parent &&
        ((parentFlags & CONTENT_SIZE_CHANGED_FLAG) || _normalizedPositionChanged)) {
        const Size& parentSize = _parent->getContentSize();
        _position.x = _normalizedPosition.x * parentSize.width;
        _position.y = _normalizedPosition.y * parentSize.height;
        markTransformDirty();
        _normalizedPositionChanged = false;
    }

    // A camera that does not see the node leaves its dirty state for one that does.
    if (!visibleByCamera)
        return parentFlags;

    uint32_t flags = parentFlags;
    if (_transformChanged)
        flags |= TRANSFORM_CHANGED_FLAG;
    if (_contentSizeChanged)
        flags |= CONTENT_SIZE_CHANGED_FLAG;
    _transformChanged = false;
    _contentSizeChanged = false;
    if (!(flags & kDirtyMask))
        return flags;

    // A transform set from outside (setNodeToParentTransform) is not dirty and goes the general way.
    ScaleTranslation local;
    if (parentPlanar && _nodeToParentDirty && localScaleTranslation(&local)) {
        // The parent times the local matrix without storing the latter. Read first: the parent's matrix is
        // not assumed to live apart from this one.
        const float* p = parentTransform.m;
        const float p0 = p[0], p1 = p[1], p4 = p[4], p5 = p[5], p10 = p[10], p12 = p[12], p13 = p[13], p14 = p[14];
        const float r0 = p0 * local.scaleX, r1 = p1 * local.scaleX;
        const float r4 = p4 * local.scaleY, r5 = p5 * local.scaleY;
        const float r10 = p10 * local.scaleZ;
        const float r12 = p0 * local.x + p4 * local.y + p12;
        const float r13 = p1 * local.x + p5 * local.y + p13;
        const float r14 = p10 * local.z + p14;
        float* r = _modelView.m;
        r[0] = r0;
        r[1] = r1;
        r[4] = r4;
        r[5] = r5;
        r[10] = r10;
        r[12] = r12;
        r[13] = r13;
        r[14] = r14;
        r[2] = r[3] = r[6] = r[7] = r[8] = r[9] = r[11] = 0.f;
        r[15] = 1.f;
        // The parent is finite, so only an overflow here or a non-finite field can have left the short path's
        // domain; the full product below then writes the whole matrix again.
        if (allFinite(r0, r1, r4, r5, r10, r12, r13, r14))
            return flags;
    }
    Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelView);
    return flags;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    return processParentFlagsOn(parentTransform, parentFlags, false, isVisitableByVisitingCamera());
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (isPlainVisit()) {
        visitPlain(renderer, parentTransform, isPlanarFinite(parentTransform.m), parentFlags);
        return;
    }
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);

    visitChildrenAndDraw(renderer, flags);

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

uint8_t Node::classifyVisit() const
{
    // Plain nodes and sprites draw without the director's matrix stack and take their transform from
    // Node's fields; a subclass of either may change both, so it is visited the general way.
    const std::type_info& type = typeid(*this);
    if (type == typeid(Sprite))
        return kVisitPlainSprite;
    return type == typeid(Node) ? kVisitPlainNode : kVisitGeneral;
}

__attribute__((always_inline)) inline void Node::visitPlainLeaf(Renderer* renderer, const Mat4& parentTransform,
                                                                bool parentPlanar, uint32_t parentFlags)
{
    if (!_visible)
        return;
    const bool visibleByCamera = isVisitableByVisitingCamera();
    const uint32_t flags = processParentFlagsOn(parentTransform, parentFlags, parentPlanar, visibleByCamera);
    // Nothing below reads the stack either: the model-view matrix is only handed to draw. The class is exactly
    // Sprite or Node, so draw is Sprite's, or Node's, which queues nothing.
    if (visibleByCamera && _visitKind == kVisitPlainSprite)
        static_cast<Sprite*>(this)->queueQuadCommand(renderer, _modelView, flags);
}

void Node::visitPlain(Renderer* renderer, const Mat4& parentTransform, bool parentPlanar, uint32_t parentFlags)
{
    if (_children.empty()) {
        visitPlainLeaf(renderer, parentTransform, parentPlanar, parentFlags);
        return;
    }
    if (!_visible)
        return;

    const uint32_t flags =
        processParentFlagsOn(parentTransform, parentFlags, parentPlanar, isVisitableByVisitingCamera());
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);
    visitChildrenAndDraw(renderer, flags);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Node::visitChildrenAndDraw(Renderer* renderer, uint32_t flags)
{
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        sortAllChildren();
        // Up to the end of _modelView, what the visit of a plain node that only scales and moves touches; the
        // other visits read further, at the cost of a miss.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        constexpr size_t hotBytes = offsetof(Node, _modelView) + sizeof(_modelView);
#pragma GCC diagnostic pop
        const auto prefetchNode = [](const Node* node) { prefetchNodeLines<hotBytes, kSubclassHotBytes>(node); };
        const bool planar = isPlanarFinite(_modelView.m);
        const auto visitChild = [&](Node * child) __attribute__((always_inline))
        {
            if (!child->isPlainVisit())
                child->visit(renderer, _modelView, flags);
            else if (child->_children.empty())
                child->visitPlainLeaf(renderer, _modelView, planar, flags);
            else
                child->visitPlain(renderer, _modelView, planar, flags);
        };
        for (ssize_t k = 0; k < kPrefetchAhead && k < _children.size(); ++k)
            prefetchNode(_children.at(k));
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (!child || child->_localZOrder >= 0)
                break;
            if (i + kPrefetchAhead < _children.size())
                prefetchNode(_children.at(i + kPrefetchAhead));
            visitChild(child);
        }
        if (visibleByCamera)
            draw(renderer, _modelView, flags);
        for (; i < _children.size(); ++i) {
            if (i + kPrefetchAhead < _children.size())
                prefetchNode(_children.at(i + kPrefetchAhead));
            visitChild(_children.at(i));
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelView, flags);
    }
}

void Node::visit()
{
    const Mat4 parentTransform = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    visit(_director->getRenderer(), parentTransform, TRANSFORM_CHANGED_FLAG);
}

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    (void)renderer;
    (void)transform;
    (void)flags;
}

void Node::draw()
{
    draw(_director->getRenderer(), _modelView, TRANSFORM_CHANGED_FLAG);
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren) {
        for (ssize_t i = 0; i < _children.size(); ++i)
            _children.at(i)->setCameraMask(mask, true);
    }
}

// ---- Lifecycle -----------------------------------------------------------------

void Node::onEnter()
{
    if (_onEnterCallback)
        _onEnterCallback();
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToJS(this, kNodeOnEnter))
        return;

    _transitionFinished = false;
    // A child's enter handler may take this node out of the tree it is entering: it has left then,
    // and must not start running without a parent.
    Node* const parent = _parent;
    _entering = true;
    forEachChildStill(_children, [](Node* child) { child->onEnter(); });
    if (!std::exchange(_entering, false) || _parent != parent)
        return;
    resume();
    _running = true;

    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish()
{
    if (_onEnterTransitionDidFinishCallback)
        _onEnterTransitionDidFinishCallback();
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToJS(this, kNodeOnEnterTransitionDidFinish))
        return;

    _transitionFinished = true;
    forEachChildStill(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });

    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart()
{
    if (_onExitTransitionDidStartCallback)
        _onExitTransitionDidStartCallback();
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToJS(this, kNodeOnExitTransitionDidStart))
        return;

    forEachChildStill(_children, [](Node* child) { child->onExitTransitionDidStart(); });

    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExitTransitionDidStart);
}

void Node::onExit()
{
    if (_onExitCallback)
        _onExitCallback();
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToJS(this, kNodeOnExit))
        return;

    pause();
    _running = false;
    _entering = false;
    forEachChildStill(_children, [](Node* child) { child->onExit(); });

    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExit);
}

void Node::cleanup()
{
    if (_cleaningUp)
        return;
    _cleaningUp = true;
    _actionManager->removeAllActionsAtCleanup(this);
    _scheduler->unscheduleAllForTarget(this);

    if (_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = installedScriptEngine()) {
            int action = kNodeOnCleanup;
            BasicScriptEventData data(this, &action);
            ScriptEvent event(kNodeEvent, &data);
            engine->sendEvent(&event);
        }
    }

    cleanupChildren(_children);
    _cleaningUp = false;
}

void Node::cleanupChildren(const Vector<Node*>& list)
{
    // A remove-all of list outlasts any cleanup it leads to: asked once for the whole walk.
    const bool emptying = (_emptying & emptyingBit(list)) != 0;
    forEachChildStill(list, [emptying](Node* child) {
        // Marked first: its cleanup handler may take it out of the list.
        if (emptying)
            child->_cleanedWithParent = true;
        child->cleanup();
    });
}

Node::Emptying::Emptying(Node* node, const Vector<Node*>& list)
    : _node(node), _list(list), _bit(node->emptyingBit(list)), _outer((node->_emptying & _bit) != 0)
{
    node->_emptying |= _bit;
}

Node::Emptying::~Emptying()
{
    if (_outer)
        return;
    _node->_emptying &= static_cast<uint8_t>(~_bit);
    // What stays listed (a part, a node added back) is cleaned again when it next leaves.
    for (Node* child : _list)
        child->_cleanedWithParent = false;
}

void Node::appendUnwalked(const Vector<Node*>& list, Vector<Node*>& walk)
{
    std::unordered_set<Node*> walked(walk.begin(), walk.end());
    for (Node* node : list) {
        if (walked.insert(node).second)
            walk.pushBack(node);
    }
}

// ---- Services ------------------------------------------------------------------

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher)
        return;
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this, false);
    ktRetainAssign(_eventDispatcher, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
    ktRetainAssign(_actionManager, actionManager);
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
        return;
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
    ktRetainAssign(_scheduler, scheduler);
}

Action* Node::runAction(Action* action)
{
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAction(Action* action)
{
    _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    _actionManager->removeAllActionsByTag(tag, this);
}

void Node::stopAllActions()
{
    _actionManager->removeAllActionsFromTarget(this);
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager->getActionByTag(tag, this);
}

ssize_t Node::getNumberOfRunningActions() const
{
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority)
{
    unscheduleUpdate();
    _luaUpdateHandler = handler;
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    _scheduler->unscheduleUpdate(this);
    if (_luaUpdateHandler) {
        if (ScriptEngineProtocol* engine = installedScriptEngine())
            engine->removeScriptHandler(_luaUpdateHandler);
        _luaUpdateHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector, float interval)
{
    _scheduler->schedule(selector, this, interval, SCHEDULER_REPEAT_FOREVER, 0.f, !_running);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay)
{
    _scheduler->schedule(selector, this, 0.f, 0, delay, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector)
{
    if (!selector)
        return;
    _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks()
{
    _scheduler->unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) const
{
    return _scheduler->isScheduled(key, const_cast<Node*>(this));
}

void Node::update(float delta)
{
    if (_luaUpdateHandler) {
        if (ScriptEngineProtocol* engine = installedScriptEngine()) {
            ScheduleScriptEventData data(_luaUpdateHandler, delta, nullptr);
            ScriptEvent event(kScheduleEvent, &data);
            engine->sendEvent(&event);
        }
    }
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->visit(delta);
}

void Node::pause()
{
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::resume()
{
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this, false);
}

// ---- Components ----------------------------------------------------------------

bool Node::addComponent(Component* component)
{
    if (!_componentContainer) {
        _componentContainer = new (std::nothrow) ComponentContainer(this);
        if (!_componentContainer)
            return false;
    }
    return _componentContainer->add(component);
}

Component* Node::getComponent(const std::string& name)
{
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

bool Node::removeComponent(const std::string& name)
{
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component)
{
    return _componentContainer ? _componentContainer->remove(component) : false;
}

void Node::removeAllComponents()
{
    if (_componentContainer)
        _componentContainer->removeAll();
}

// ---- Opacity and colour --------------------------------------------------------

namespace {
uint8_t cascade(uint8_t own, uint8_t parent)
{
    return static_cast<uint8_t>(own * parent / 255.0);
}
} // namespace

void Node::setOpacity(uint8_t opacity)
{
    _displayedOpacity = _opacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = cascade(_opacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (ssize_t i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled)
        return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

void Node::updateCascadeOpacity()
{
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled())
        parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _opacity;
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color)
{
    _displayedColor = _color = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = cascade(_color.r, parentColor.r);
    _displayedColor.g = cascade(_color.g, parentColor.g);
    _displayedColor.b = cascade(_color.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (ssize_t i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    if (_cascadeColorEnabled == cascadeColorEnabled)
        return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::updateCascadeColor()
{
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled())
        parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
}

} // namespace kite
