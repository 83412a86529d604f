#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "base/Ref.h"
#include "base/Timer.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/AffineTransform.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Rect.h"
#include "math/Size.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace kite {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;

// Base of everything in the scene graph. Children are kept sorted by local Z order and order of
// arrival; the visit recomputes the model-view matrix only below a change and queues render
// commands, it never draws directly. Main thread only.
class Node : public Ref
{
public:
    // Visit flags handed from parent to child.
    static constexpr uint32_t TRANSFORM_CHANGED_FLAG = 1;
    static constexpr uint32_t CONTENT_SIZE_CHANGED_FLAG = 2;

    // Tie-break counter shared by every node; each add or reorder takes the next value.
    static int s_globalOrderOfArrival;

    Node();
    static Node* create();

    virtual std::string getDescription() const;

    // Z order.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value and nothing else.
    virtual void _setLocalZOrder(int z) { _localZOrder = z; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Scale.
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    // Position.
    virtual void setPosition(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // Skew, degrees.
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    // Anchor and size.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Rotation, degrees; positive turns clockwise.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationSkewX; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotation3DX, _rotation3DY, _rotationSkewX); }
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationSkewX; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationSkewY; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Children. A child must not have a parent when it is added.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls the callback for every node the pattern matches until it returns true. "//" in front
    // searches the whole subtree, "/" separates levels, a trailing "/.." means the parent; each
    // level is an ECMAScript regular expression matched against the whole name. A pattern that
    // does not compile matches nothing.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    // Tag and name.
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name);

    // User data: the pointer is not owned, the object is retained.
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);

    virtual void setGLProgram(GLProgram* glProgram);
    virtual void setGLProgramState(GLProgramState* glProgramState);
    GLProgram* getGLProgram() const;
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    // Lifecycle and drawing.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops actions and timers of the whole subtree.
    virtual void cleanup();
    // Queues render commands; nothing in a plain node.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();
    // The root's scene; null without a parent or when the root is not a scene.
    virtual Scene* getScene() const;
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // Services.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    virtual void resume();
    virtual void pause();
    virtual void update(float delta);
    virtual void updateTransform();

    // Transforms.
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // Components.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();
    Component* getComponent(const std::string& name);

    // Opacity.
    virtual uint8_t getOpacity() const { return _opacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);

    // Colour.
    virtual const Color3B& getColor() const { return _color; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value) { (void)value; }
    virtual bool isOpacityModifyRGB() const { return false; }

    // Gives the mask to this node, and to the whole subtree when applyChildren is set.
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }

    virtual bool init();

    // Ordering helpers.
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }

    // Extra matrix applied after the node's own placement.
    void setAdditionalTransform(const AffineTransform& additionalTransform);
    void setAdditionalTransform(Mat4* additionalTransform);

    // Coordinate conversion.
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // Actions.
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // Timers and per-frame updates; paused while the node is not running.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector, float interval);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Lifecycle hooks, run first by the matching operation.
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback)
    {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback)
    {
        _onExitTransitionDidStartCallback = callback;
    }

protected:
    ~Node() override;

    // Why a caller may not move part, a node this one keeps as its own (2d/ChildChecks.h).
    virtual std::string keptPartReason(const Node* part) const;
    friend void markKeptPart(Node* part, Node* keeper);
    friend void unmarkKeptPart(Node* part, const Node* keeper);
    friend bool mayMovePart(const Node* part, const char* call);
    friend bool isKeptPart(const Node* node);

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    virtual void updateColor() {}

    // Flags for the children, with the model-view matrix recomputed when anything above or in
    // this node changed. Subclasses that override visit call it first.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // The middle of a visit: sorts the children, visits those below z order 0, draws this node
    // when the visiting camera sees it, then visits the rest; all under the model-view matrix.
    void visitChildrenAndDraw(Renderer* renderer, uint32_t flags);
    bool isVisitableByVisitingCamera() const;
    Mat4 transform(const Mat4& parentTransform);

    // Holds a node through a call that may run script handlers, which may let it go. A node whose
    // destructor is running (a component's exit removing its children, say) is not held: holding
    // it there would destroy it a second time.
    class Hold
    {
    public:
        explicit Hold(Node* node) : _node(node && node->getReferenceCount() > 0 ? node : nullptr)
        {
            if (_node)
                _node->retain();
        }
        ~Hold()
        {
            if (_node)
                _node->release();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Node* _node;
    };

    // Told of each child that left one of this node's lists (its children or another list of its
    // own), once, after its exit and cleanup handlers, while both are still held: a container
    // forgets here what it keeps of the child, whichever way the child left. No script runs here.
    virtual void onChildDetached(Node* child) { (void)child; }
    // Whether the node has been told to enter and not to exit since. A child runs before its parent
    // does, and stops after: its own state, not its parent's, says whether leaving is an exit.
    bool hasEntered() const { return _running || _entering; }
    // Removes child, found at index of list (this node's children or another list of its own).
    // The exit and cleanup handlers may remove it again, remove this node, or drop what else held
    // either: both stay alive until the removal is done, and the child is removed once.
    void detachFrom(Vector<Node*>& list, Node* child, ssize_t index, bool doCleanup);
    // Removes every node of list, each once, whatever the handlers on the way do.
    void detachAll(Vector<Node*>& list, bool doCleanup);
    // The last step of adding a child: enters it when this node runs, then cascades colour and opacity.
    void enterAddedChild(Node* child);
    // Calls fn on each node of list (this node's children or another list of its own) that still
    // belongs to this node when its turn comes. Script handlers run on the way may remove, add or
    // free children: the walk holds its own references and skips those that left or are leaving.
    // Each node is offered once: whatever order the handlers add nodes in, every node of list that
    // the walk has not offered yet is offered after the others, in the list's order; a node offered
    // before and added back is not offered again.
    template <class Fn> void forEachChildStill(const Vector<Node*>& list, Fn fn)
    {
        if (list.empty())
            return;
        Vector<Node*> walk(list);
        const GrowthWatch watch(this);
        for (ssize_t i = 0; i < walk.size(); ++i) {
            Node* child = walk.at(i);
            if (child->_parent == this && !child->_detaching)
                fn(child);
            if (i + 1 == walk.size() && watch.grew())
                appendUnwalked(list, walk);
        }
    }
    // The cleanup walk over list. While list is being emptied, a child it cleans is marked so that
    // its removal from list does not clean it again.
    void cleanupChildren(const Vector<Node*>& list);
    // Marks list (this node's children or another list of its own) as being emptied for as long
    // as it lives; see cleanupChildren.
    class Emptying
    {
    public:
        Emptying(Node* node, const Vector<Node*>& list);
        ~Emptying();
        Emptying(const Emptying&) = delete;
        Emptying& operator=(const Emptying&) = delete;

    private:
        Node* _node;
        const Vector<Node*>& _list;
        uint8_t _bit;
        bool _outer;
    };
    void markTransformDirty()
    {
        _transformChanged = true;
        _nodeToParentDirty = true;
        _parentToNodeDirty = true;
    }
    // The position write of setPosition, inline for subclasses whose setters run for every moved node.
    void assignPosition(float x, float y)
    {
        if (_position.x == x && _position.y == y)
            return;
        _position.x = x;
        _position.y = y;
        markTransformDirty();
        _normalizedPositionActive = false;
    }
    // Bytes after Node's own fields that a visit asks memory for ahead of a subclass's visit; Sprite checks
    // that the fields its visit touches fit.
    static constexpr size_t kSubclassHotBytes = 168;
    void updateRotationQuat();
    void updateRotation3D();
    // Works _scalesAndMovesOnly out again; every setter of a turn, a skew or the additional transform calls it.
    void updateScalesAndMovesOnly();
    // The next value of the order-of-arrival counter.
    static int nextOrderOfArrival();

    // Ordered by use, about one cache line per group. First, after Ref's fields: what a move writes and
    // what the visit reads first.
    Vec2 _position;
    bool _transformChanged = true;
    bool _contentSizeChanged = true;
    mutable bool _nodeToParentDirty = true;
    mutable bool _parentToNodeDirty = true;
    bool _normalizedPositionActive = false;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _additionalTransformActive = false;
    float _scaleX = 1.f;
    float _scaleY = 1.f;
    Vec2 _anchorPointInPoints;
    unsigned short _cameraMask = 1;
    // How the visit treats this node's class; worked out on its first visit.
    uint8_t _visitKind = 0;
    // State of a subclass that its moves update, next to the position that every move writes.
    uint8_t _subclassMoveBits = 0;
    // No turn, skew or additional transform: the local matrix only scales and moves. Kept by their setters,
    // so that a visit after a move tests one byte instead of eight fields.
    bool _scalesAndMovesOnly = true;
    // The rest of what the visit of a node that only scales and moves reads, then the matrix it writes.
    Size _contentSize;
    Vector<Node*> _children;
    float _positionZ = 0.f;
    float _scaleZ = 1.f;
    float _globalZOrder = 0.f;
    int _localZOrder = 0;
    GLProgramState* _glProgramState = nullptr;
    Mat4 _modelView;
    // What the visit reads besides when the node turns or skews or follows a normalized position.
    float _rotationSkewX = 0.f;
    float _rotationSkewY = 0.f;
    float _skewX = 0.f;
    float _skewY = 0.f;
    Quaternion _rotationQuat;
    Node* _parent = nullptr;
    Director* _director = nullptr;
    bool _normalizedPositionChanged = false;
    float _rotation3DX = 0.f;
    float _rotation3DY = 0.f;
    Vec2 _normalizedPosition;
    // Written by the general visit; everything after it is rarely touched in a frame.
    mutable Mat4 _nodeToParent;
    mutable Mat4 _parentToNode;
    Mat4 _additionalTransform;
    Vec2 _anchorPoint;
    int _tag = -1;
    std::string _name;
    size_t _nameHash = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    int _orderOfArrival = 0;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    bool _running = false;
    bool _childrenNeedSort = false;
    bool _transitionFinished = false;
    // Its parent is removing it: a handler's request to remove it again is already being met.
    bool _detaching = false;
    // Between the start of onEnter and its end, unless the node exited meanwhile.
    bool _entering = false;
    // Its cleanup is running: a removal asked from a cleanup handler does not run it again.
    bool _cleaningUp = false;
    int _luaUpdateHandler = 0;
    int _scriptType = 0;
    ComponentContainer* _componentContainer = nullptr;
    // The node that keeps this one as its own part, which clears the mark before it lets go.
    Node* _keeper = nullptr;
    uint8_t _displayedOpacity = 255;
    uint8_t _opacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _color = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    // Set whenever the node is given a child: a walk of its lists learns that they may hold a
    // node it has not offered (GrowthWatch).
    bool _listsGrew = false;
    // The lists being emptied (Emptying), one bit each: the children, and any other list.
    uint8_t _emptying = 0;
    // Cleaned by its parent while the parent empties the list that holds it (cleanupChildren).
    bool _cleanedWithParent = false;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

private:
    struct NamePattern;

    // Keeps a walk's question, whether this node's lists grew during it, apart from an outer
    // walk's: the outer walk still learns of every growth.
    class GrowthWatch
    {
    public:
        explicit GrowthWatch(Node* node) : _node(node), _outer(std::exchange(node->_listsGrew, false)) {}
        ~GrowthWatch() { _node->_listsGrew = _node->_listsGrew || _outer || _seen; }
        GrowthWatch(const GrowthWatch&) = delete;
        GrowthWatch& operator=(const GrowthWatch&) = delete;
        // Whether the lists grew since the last call; the walk then looks for nodes it has not offered.
        bool grew() const
        {
            if (!_node->_listsGrew)
                return false;
            _node->_listsGrew = false;
            _seen = true;
            return true;
        }

    private:
        Node* _node;
        bool _outer;
        mutable bool _seen = false;
    };
    // The bit of _emptying that stands for list: the children, or the node's other list.
    uint8_t emptyingBit(const Vector<Node*>& list) const { return &list == &_children ? 1 : 2; }
    // Appends to walk each node of list that walk does not hold, in the list's order.
    static void appendUnwalked(const Vector<Node*>& list, Vector<Node*>& walk);
    struct ScaleTranslation;

    // The visit of a node whose class draws without reading the director's matrix stack and computes its
    // transform as Node does; parentPlanar says parentTransform is a finite 2D matrix (see Node.cpp).
    void visitPlain(Renderer* renderer, const Mat4& parentTransform, bool parentPlanar, uint32_t parentFlags);
    // visitPlain of a node without children, inline in its parent's loop.
    inline void visitPlainLeaf(Renderer* renderer, const Mat4& parentTransform, bool parentPlanar,
                               uint32_t parentFlags);
    // processParentFlags, with the 2D product when parentPlanar holds and the node only moves and scales.
    // visibleByCamera is isVisitableByVisitingCamera(), which the caller may need as well.
    inline uint32_t processParentFlagsOn(const Mat4& parentTransform, uint32_t parentFlags, bool parentPlanar,
                                         bool visibleByCamera);
    // The local matrix's scale and translation, or false when it also turns, skews or takes an extra transform.
    inline bool localScaleTranslation(ScaleTranslation* out) const;
    // Values of _visitKind; the plain kinds are odd.
    static constexpr uint8_t kVisitUnknown = 0;
    static constexpr uint8_t kVisitPlainNode = 1;
    static constexpr uint8_t kVisitGeneral = 2;
    static constexpr uint8_t kVisitPlainSprite = 3;
    bool isPlainVisit()
    {
        if (_visitKind == kVisitUnknown)
            _visitKind = classifyVisit();
        return (_visitKind & 1) != 0;
    }
    uint8_t classifyVisit() const;

    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    bool doEnumerate(const NamePattern& pattern, size_t level, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const Node* node, const NamePattern& pattern,
                              const std::function<bool(Node*)>& callback) const;

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

// Sorting rule of siblings: local Z order, then order of arrival.
bool nodeComparisonLess(Node* n1, Node* n2);

} // namespace kite
