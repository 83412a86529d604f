/*
 * Draws a subtree of sprites with a single command, by keeping their quads side by side in one
 * texture atlas. Adding a sprite appends its quad, and those of the sprites below it, at the end
 * of the atlas and asks for a sort; the next visit sorts the children, renumbers the sprites in
 * drawing order and queues the batch. The sort relies on a sprite's position in _descendants being
 * the same as its atlas index, so the list and the quads have to be changed together. _descendants
 * holds plain pointers, while the children lists keep the sprites alive.
 */
#include "2d/SpriteBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "2d/ChildChecks.h"
#include "2d/Sprite.h"
#include "runtime/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace kite {

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    return ktCreate(new (std::nothrow) SpriteBatchNode(),
                    [&](SpriteBatchNode* batch) { return batch->initWithTexture(texture, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    return ktCreate(new (std::nothrow) SpriteBatchNode(),
                    [&](SpriteBatchNode* batch) { return batch->initWithFile(fileImage, capacity); });
}

namespace {

// The child as a sprite of batch's atlas, or null. A child on its way out of the tree was taken
// out of the atlas before its handlers ran, and a sort one of them asks for must not place it.
Sprite* batchedIn(Node* child, const SpriteBatchNode* batch)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    return sprite && sprite->getBatchNode() == batch ? sprite : nullptr;
}

// Walks the retained subtree rather than the descendants list, which holds no references.
void unbatchSubtree(Node* parent, const SpriteBatchNode* batch)
{
    // A child that is not batched here is passed over together with everything below it. The atlas
    // and the descendants list are left as they are, since the destructor, which starts this walk,
    // is about to drop both.
    for (Node* child : parent->getChildren()) {
        if (Sprite* sprite = batchedIn(child, batch)) {
            sprite->setBatchNode(nullptr);
            unbatchSubtree(sprite, batch);
        }
    }
}

} // namespace

SpriteBatchNode::~SpriteBatchNode()
{
    // Sprites that outlive the batch (kept by a script or an action) draw themselves again, as after a removal.
    unbatchSubtree(this, this);
    if (_textureAtlas)
        _textureAtlas->release();
}

bool SpriteBatchNode::init()
{
    // The batch starts on a texture with no image loaded. The capacity of 0 becomes
    // DEFAULT_CAPACITY in initWithTexture.
    Texture2D* texture = ktCreate(new (std::nothrow) Texture2D());
    return texture && initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    // Without a cache the texture is null, which initWithTexture turns into a failed init.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return initWithTexture(cache ? cache->addImage(fileImage) : nullptr, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    // Without a texture there is nothing to batch; refusing here keeps every later read of it safe.
    if (!texture || capacity < 0)
        return false;
    if (capacity == 0)
        capacity = DEFAULT_CAPACITY;
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // A second init lets go of the atlas from the first. The new atlas needs no retain: the
    // reference it is born with belongs to this node and is released in the destructor, also when
    // the init below fails.
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = new (std::nothrow) TextureAtlas();
    if (!_textureAtlas || !_textureAtlas->initWithTexture(texture, capacity))
        return false;
    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
    return true;
}

Texture2D* SpriteBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    // The blend function follows the new texture, so one chosen earlier through setBlendFunc is
    // replaced and has to be set again after this call.
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    // The batch command queued in a frame being drawn draws the old atlas: it goes after that frame.
    if (textureAtlas == _textureAtlas)
        return;
    // The new atlas is retained before the old one is given up, and the exchange stores it first,
    // so the member does not point at an atlas that is being released.
    if (textureAtlas)
        textureAtlas->retain();
    Renderer::releaseAfterDraw(std::exchange(_textureAtlas, textureAtlas));
}

void SpriteBatchNode::updateBlendFunc()
{
    // Premultiplied textures have their colour already multiplied by alpha, so the blend function
    // and the opacity handling must change as a pair; changing one alone would apply alpha twice
    // or not at all. A missing texture counts as not premultiplied.
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

std::string SpriteBatchNode::getDescription() const
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "<SpriteBatchNode | tag = %d>", _tag);
    return buffer;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    // Only sprites have quads to keep.
    if (!acceptsChild(this, child, "SpriteBatchNode::addChild"))
        return;
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
        return;
    // Batched before the add: the sprite's enter handler may take it out again, or free this node.
    appendChild(sprite);
    Node::addChild(child, zOrder, tag);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!acceptsChild(this, child, "SpriteBatchNode::addChild"))
        return;
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
        return;
    // As in the tag overload, the sprite is batched before the add, because its handlers run
    // during the add.
    appendChild(sprite);
    Node::addChild(child, zOrder, name);
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    if (!child || zOrder == child->getLocalZOrder())
        return;
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
        return;
    // The quads go first, while the sprite and its children still have valid atlas indices and the
    // subtree is still attached.
    removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool cleanup)
{
    if (index < 0 || index >= _children.size())
        return;
    // Going through removeChild keeps the atlas in step; an index out of range is ignored.
    removeChild(_children.at(index), cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Unbatched before the removal: the children's handlers may free this node during it.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    _descendants.clear();
    if (_textureAtlas)
        _textureAtlas->removeAllQuads();
    Node::removeAllChildrenWithCleanup(cleanup);
}

void SpriteBatchNode::onChildDetached(Node* child)
{
    Node::onChildDetached(child);
    // A sprite still batched here (one a handler added during a removal) leaves the atlas too.
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    // A sprite removed through removeChild has had its batch node cleared by then, so this test
    // keeps its quad from being taken out a second time.
    if (sprite && sprite->getBatchNode() == this)
        removeSpriteFromAtlas(sprite);
}

void SpriteBatchNode::increaseAtlasCapacity()
{
    // Grows by about a third: 29 becomes 30 * 4 / 3 = 40, then 54. The + 1 lets a capacity of 0
    // grow too, to 1, where 0 * 4 / 3 would stay 0 and the loop in insertQuadFromSprite would not
    // end.
    const ssize_t quantity = (_textureAtlas->getCapacity() + 1) * 4 / 3;
    _textureAtlas->resizeCapacity(quantity);
}

// Puts the sprite's quad at the end of the atlas, then does the same for its child sprites, depth
// first. A parent therefore lands before its children even when their z order is negative; the
// sort requested here puts that right before the next draw. A child that is not a sprite is
// skipped along with its subtree.
void SpriteBatchNode::appendChild(Sprite* sprite)
{
    _childrenNeedSort = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    // Room is made before the insert, since a full atlas has no slot for the new quad.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity())
        increaseAtlasCapacity();
    _descendants.push_back(sprite);
    // The new sprite is last in the list, so its position doubles as its atlas index.
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);
    for (Node* child : sprite->getChildren()) {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child))
            appendChild(childSprite);
    }
}

// Takes out the sprite's quad and then those of its child sprites. Removing a quad closes the gap,
// so the sprites behind it move down by one: with indices 0 to 4, removing 2 turns 3 and 4 into 2
// and 3. This is done before the recursion, so that each child is removed at its current index and
// not at the one it had at the start.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);
    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        for (auto next = it + 1; next != _descendants.end(); ++next)
            (*next)->setAtlasIndex((*next)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }
    for (Node* child : sprite->getChildren()) {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child))
            removeSpriteFromAtlas(childSprite);
    }
}

// Sorts the children lists first, all the way down, and then hands out atlas indices from 0 in one
// walk over the sorted tree. The second step reads the order the first one made, so the two cannot
// be merged or exchanged. Nothing happens unless a sort was asked for, which keeps an unchanged
// batch cheap to visit.
void SpriteBatchNode::sortAllChildren()
{
    if (!_childrenNeedSort)
        return;
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    if (!_children.empty()) {
        for (Node* child : _children)
            child->sortAllChildren();
        ssize_t index = 0;
        for (Node* child : _children) {
            if (Sprite* sprite = batchedIn(child, this))
                updateAtlasIndex(sprite, &index);
        }
    }
    _childrenNeedSort = false;
}

// Works like a selection sort: slots below *currentIndex are final, and the sprite that held the
// current slot moves to the one just vacated. To get C, A, B from A, B, C, placing C at 0 swaps
// slots 2 and 0 and gives C, B, A; placing A at 1 swaps slots 2 and 1 and gives C, A, B; B is then
// already at 2. The sprite's own index is set here because swap updates just the displaced one.
void SpriteBatchNode::place(Sprite* sprite, ssize_t* currentIndex)
{
    const ssize_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*currentIndex);
    sprite->setOrderOfArrival(0);
    if (oldIndex != *currentIndex)
        swap(oldIndex, *currentIndex);
    ++*currentIndex;
}

// Numbers a sprite and its subtree in drawing order: children with a negative z order, the sprite
// itself, then the rest. Starting at 4 with childless children of z -1, 0 and 2, the child at -1
// gets 4, the sprite 5, and the others 6 and 7. The children must already be sorted by z order,
// since the first one that is not negative decides where the sprite goes.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex)
{
    auto& children = sprite->getChildren();
    if (children.empty()) {
        place(sprite, currentIndex);
        return;
    }
    bool placed = false;
    if (children.at(0)->getLocalZOrder() >= 0) {
        place(sprite, currentIndex);
        placed = true;
    }
    for (Node* child : children) {
        if (!placed && child->getLocalZOrder() >= 0) {
            place(sprite, currentIndex);
            placed = true;
        }
        if (Sprite* childSprite = batchedIn(child, this))
            updateAtlasIndex(childSprite, currentIndex);
    }
    // All the children were negative, so the sprite is drawn after them.
    if (!placed)
        place(sprite, currentIndex);
}

// Exchanges two quads and their entries in _descendants. The sprite now at newIndex is told its
// new index, so this must be read from the list before the entries change places. The caller sets
// the index of the other sprite. Both indices must be valid positions in the list.
void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// Gives a sprite a quad at a chosen index without listing it in _descendants. The atlas grows
// until the index fits and a slot is free: for index 45 a capacity of 29 goes to 40 and then 54.
void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads())
        increaseAtlasCapacity();
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Adds a sprite without giving it a quad; z serves both as its atlas index and as its z order. The
// list stays ordered by atlas index: with sprites at 0, 2 and 5, a z of 3 goes in before the 5.
SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag)
{
    if (!acceptsChild(this, child, "SpriteBatchNode::addSpriteWithoutQuad"))
        return this;
    child->setAtlasIndex(z);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    // The child's enter handler may let this node go; it is returned, so it lasts the frame.
    retain();
    autorelease();
    Node::addChild(child, z, tag);
    // Cancels any pending sort, which would replace the index just given with one counted from 0.
    _childrenNeedSort = false;
    return this;
}

ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index)
{
    return rebuildIndexInOrderOf(parent, index);
}

// Renumbers a subtree in drawing order and returns the next free index. From 3, a sprite with
// childless sprites at z -1 and 1 gives 3 to the first, 4 to itself and 5 to the other, and
// returns 6. Just the indices in the sprites change; quads and _descendants stay where they are.
// Unlike updateAtlasIndex it needs no sorted children, as it walks them twice.
ssize_t SpriteBatchNode::rebuildIndexInOrderOf(Node* parent, ssize_t index)
{
    for (Node* child : parent->getChildren()) {
        if (child && child->getLocalZOrder() < 0)
            index = rebuildIndexInOrderOf(child, index);
    }
    // The batch node has no quad of its own and uses up no index; neither does a node that is not
    // a sprite, though its children are still numbered.
    if (parent != this) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(parent)) {
            sprite->setAtlasIndex(index);
            ++index;
        }
    }
    for (Node* child : parent->getChildren()) {
        if (child && child->getLocalZOrder() >= 0)
            index = rebuildIndexInOrderOf(child, index);
    }
    return index;
}

ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite)
{
    Node* node = sprite;
    while (!node->getChildren().empty())
        node = node->getChildren().at(node->getChildren().size() - 1);
    Sprite* last = dynamic_cast<Sprite*>(node);
    return last ? last->getAtlasIndex() : sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite)
{
    Node* node = sprite;
    while (!node->getChildren().empty())
        node = node->getChildren().at(0);
    Sprite* first = dynamic_cast<Sprite*>(node);
    return first ? first->getAtlasIndex() : sprite->getAtlasIndex();
}

// Works out the atlas index for a sprite from its place among its siblings, without storing it. It
// reads the indices of the previous sibling and the parent, so those must be up to date.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z)
{
    Node* parent = sprite->getParent();
    if (!parent)
        return 0;
    auto& siblings = parent->getChildren();
    const ssize_t position = siblings.getIndex(sprite);
    Sprite* prev = position > 0 ? dynamic_cast<Sprite*>(siblings.at(position - 1)) : nullptr;

    if (parent == this) {
        if (position <= 0 || !prev)
            return 0;
        return highestAtlasIndexInChild(prev) + 1;
    }
    Sprite* parentSprite = dynamic_cast<Sprite*>(parent);
    if (!parentSprite)
        return 0;
    // A first child with negative z takes its parent's index, to be drawn before it, and otherwise
    // the next one: under a parent at 5 that is 5 or 6.
    if (position <= 0 || !prev)
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // When the previous sibling is on the same side of the parent, the sprite follows that
    // sibling's subtree. When the sibling is behind the parent and this sprite is not, it comes
    // straight after the parent.
    if ((prev->getLocalZOrder() < 0 && z < 0) || (prev->getLocalZOrder() >= 0 && z >= 0))
        return highestAtlasIndexInChild(prev) + 1;
    return parentSprite->getAtlasIndex() + 1;
}

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    // The sort must come before draw, which hands the atlas over in its current order. The
    // children are not visited one by one; their quads are drawn by the batch command.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);
    draw(renderer, _modelView, flags);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_textureAtlas->getTotalQuads() == 0)
        return;
    // The children bring their transforms up to date before the command is queued, as they get no
    // visit of their own in which to do it.
    for (Node* child : _children)
        child->updateTransform();
    // The command is a member because the renderer is given its address and uses it after this
    // call has returned.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

} // namespace kite
