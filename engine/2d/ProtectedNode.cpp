/*
 * Keeps a second child list beside the node's ordinary one and takes it through the same steps:
 * entering and leaving, cleanup, opacity and colour, camera mask and drawing. The lifecycle
 * overrides call Node's version first and then walk the protected list. Adding and reordering only
 * mark that list as unsorted; visit sorts both lists before walking them, because it relies on
 * negative Z orders coming first. The shorter add overloads end in the one with three arguments,
 * and removal by tag ends in removeProtectedChild.
 */
#include "2d/ProtectedNode.h"

#include <algorithm>
#include <new>

#include "2d/ChildChecks.h"
#include "runtime/Director.h"
#include "base/ScriptEngineManager.h"

namespace kite {

ProtectedNode* ProtectedNode::create()
{
    return ktCreate(new (std::nothrow) ProtectedNode(), [&](ProtectedNode* node) { return node->init(); });
}

ProtectedNode::~ProtectedNode()
{
    // Protected children that outlive this node must not point back at it.
    for (Node* child : _protectedChildren)
        child->setParent(nullptr);
    _protectedChildren.clear();
}

void ProtectedNode::addProtectedChild(Node* child)
{
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    if (!acceptsChild(this, child, "ProtectedNode::addProtectedChild"))
        return;
    if (_protectedChildren.empty())
        _protectedChildren.reserve(4);
    _protectedChildrenNeedSort = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());

    enterAddedChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    // When several children share the tag, the first in the list's present order is returned, and
    // a later sort can change which one that is.
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag)
            return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    if (_protectedChildren.empty())
        return;
    // A child that is not in this list gives -1 and is left alone, so passing an ordinary child
    // does nothing. mayMovePart can still refuse one that is.
    ssize_t index = _protectedChildren.getIndex(child);
    if (index != -1 && mayMovePart(child, "ProtectedNode::removeProtectedChild"))
        detachFrom(_protectedChildren, child, index, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    // A part kept here shares the default tag with what a caller adds: the caller means its own.
    Node* found = nullptr;
    for (Node* child : _protectedChildren) {
        if (child->getTag() != tag)
            continue;
        if (!isKeptPart(child)) {
            found = child;
            break;
        }
        // A kept part is only a fallback. With a kept part first and a caller's child second, both
        // tagged 7, the loop goes on and the second one is removed.
        if (!found)
            found = child;
    }
    if (found)
        removeProtectedChild(found, cleanup);
}

void ProtectedNode::removeAllProtectedChildren()
{
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    detachAll(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    if (!isChildOf(this, child, "ProtectedNode::reorderProtectedChild"))
        return;
    _protectedChildrenNeedSort = true;
    // A fresh arrival number, as if the child had just been added.
    child->setOrderOfArrival(nextOrderOfArrival());
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    if (!_protectedChildrenNeedSort)
        return;
    // std::sort is not stable, so siblings that compare equal could swap places; the comparison
    // itself has to settle ties.
    std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
    _protectedChildrenNeedSort = false;
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Unlike a plain node, a camera that does not see this node sees none of its children either.
    if (!_visible || !isVisitableByVisitingCamera())
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);

    // Both lists must be in order here: the loops before draw stop at the first Z order of 0 or
    // more, and the loops after it carry on from that index.
    sortAllChildren();
    sortAllProtectedChildren();

    ssize_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, _modelView, flags);
    }
    ssize_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, _modelView, flags);
    }

    if (isVisitableByVisitingCamera())
        draw(renderer, _modelView, flags);

    // The lists now go in the opposite order, which keeps protected children next to the node
    // itself: at Z -1 they are visited after the ordinary children, at Z 0 before them.
    for (; j < _protectedChildren.size(); ++j)
        _protectedChildren.at(j)->visit(renderer, _modelView, flags);
    for (; i < _children.size(); ++i)
        _children.at(i)->visit(renderer, _modelView, flags);

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ProtectedNode::onEnter()
{
    // A script that handles the event replaces the whole entry: neither Node::onEnter nor the
    // protected children's onEnter runs.
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToJSExtended(this, kNodeOnEnter))
        return;
    Node::onEnter();
    forEachChildStill(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    forEachChildStill(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    forEachChildStill(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::onExit()
{
    Node::onExit();
    forEachChildStill(_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::cleanup()
{
    // A child's cleanup may lead back here; the flag turns that nested call away.
    if (_cleaningUp)
        return;
    Node::cleanup();
    // Raised once Node::cleanup has returned, to cover the pass over the protected children.
    _cleaningUp = true;
    cleanupChildren(_protectedChildren);
    _cleaningUp = false;
}

// Scales the node's own opacity by the parent's: 128 under 128 gives 128 * 128 / 255, stored as 64
// with the fraction dropped.
void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // The own part of the cascade, without passing it on to the ordinary children.
    _displayedOpacity = static_cast<uint8_t>(_opacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (ssize_t i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
    }
    // Protected children follow this node whether or not the cascade is enabled.
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<uint8_t>(_color.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_color.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_color.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (ssize_t i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedColor(_displayedColor);
    }
    // As with opacity, the cascade flag does not hold this back.
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity()
{
    _displayedOpacity = _opacity;
    // 255 is the neutral parent value: a child that scales by it shows exactly its own opacity.
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedOpacity(255);
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor()
{
    // White is neutral in the same way, since each channel is multiplied by 255 / 255.
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren) {
        // The protected list needs its own pass, and passing true carries the mask on to the
        // children's descendants.
        for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
            _protectedChildren.at(i)->setCameraMask(mask, true);
    }
}

} // namespace kite
