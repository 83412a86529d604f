/*
 * Lets many particle systems share one texture atlas, so that a single batch command draws them.
 * Adding a system reserves quads, picks its place by z order, gives it a start index and renumbers
 * its siblings; removing or reordering one renumbers them again. Atlas ranges follow the order of
 * _children without gaps, so a system starts where the totals of those before it end. Handlers run
 * by entering or leaving may change the child list or free the node, which dictates the order of
 * several steps.
 */
#include "2d/ParticleBatchNode.h"

#include <new>
#include <utility>

#include "2d/ChildChecks.h"
#include "2d/ParticleSystem.h"
#include "base/Log.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// The atlas draws with 16-bit indices: quads past this cannot be addressed.
constexpr int64_t kMaxAtlasQuads = 65536 / 4;

} // namespace

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity)
{
    return ktCreate(new (std::nothrow) ParticleBatchNode(),
                    [&](ParticleBatchNode* node) { return node->initWithTexture(texture, capacity); });
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& imageFile, int capacity)
{
    return ktCreate(new (std::nothrow) ParticleBatchNode(),
                    [&](ParticleBatchNode* node) { return node->initWithFile(imageFile, capacity); });
}

ParticleBatchNode::~ParticleBatchNode()
{
    // A system kept elsewhere (a script's pool, an action) draws alone again, as after a removal; the others go
    // with this node and need no buffers of their own.
    for (Node* child : _children) {
        auto* system = static_cast<ParticleSystem*>(child);
        // A count above one means something besides _children holds the system, so it will outlive
        // this node and must not keep a pointer to it.
        if (system->getReferenceCount() > 1 && system->getBatchNode() == this)
            system->setBatchNode(nullptr);
    }
    if (_textureAtlas)
        _textureAtlas->release();
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity)
{
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = new (std::nothrow) TextureAtlas();
    // An atlas without room still makes a node: it grows when systems are added.
    if (_textureAtlas && !_textureAtlas->initWithTexture(texture, capacity < 0 ? 0 : capacity)) {
        log("ParticleBatchNode: no atlas of %d quads", capacity);
        _textureAtlas->initWithTexture(texture, 0);
    }
    if (capacity > 0)
        _children.reserve(capacity);
    // Only a starting value: the first system added replaces it with its own blend function.
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& imageFile, int capacity)
{
    // A missing cache gives a null texture, not a failed init.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return initWithTexture(cache ? cache->addImage(imageFile) : nullptr, capacity);
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas)
{
    // The batch command queued in a frame being drawn draws the old atlas: it goes after that frame.
    if (atlas == _textureAtlas)
        return;
    // The member owns one reference, so the new atlas is retained before the swap. Null is
    // accepted and leaves the node with nothing to draw.
    if (atlas)
        atlas->retain();
    Renderer::releaseAfterDraw(std::exchange(_textureAtlas, atlas));
}

Texture2D* ParticleBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    // Only the default premultiplied pair is switched, so a blend function chosen by the caller
    // survives a texture change. Setting a premultiplied texture later does not switch it back.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc.src == BlendFunc::ALPHA_PREMULTIPLIED.src &&
        _blendFunc.dst == BlendFunc::ALPHA_PREMULTIPLIED.dst)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag)
{
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (!system) {
        log("ParticleBatchNode::addChild: only particle systems can be added");
        return;
    }
    // The last argument says which label counts: here the tag is stored and the empty name
    // ignored, while the overload below does the reverse.
    addChildByTagOrName(system, zOrder, tag, std::string(), true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (!system) {
        log("ParticleBatchNode::addChild: only particle systems can be added");
        return;
    }
    addChildByTagOrName(system, zOrder, -1, name, false);
}

// Only makes room; the total in use grows later, in insertChild(). The sum is taken in 64 bits so
// that a huge count cannot wrap around and pass the limit. With 16000 quads in use, 500 more make
// 16500, which is over 16384 and refused.
bool ParticleBatchNode::reserveQuads(int count)
{
    if (!_textureAtlas)
        return false;
    const int64_t total = _textureAtlas->getTotalQuads();
    const int64_t needed = total + count;
    if (count < 0 || needed > kMaxAtlasQuads) {
        log("ParticleBatchNode: %lld quads is more than the atlas can address (%lld)", static_cast<long long>(needed),
            static_cast<long long>(kMaxAtlasQuads));
        return false;
    }
    const int64_t capacity = _textureAtlas->getCapacity();
    if (needed <= capacity)
        return true;
    if (!_textureAtlas->resizeCapacity(needed)) {
        log("ParticleBatchNode: the atlas cannot grow to %lld quads", static_cast<long long>(needed));
        // A failed resize empties the atlas: give the children back their range (they rewrite it each update).
        if (_textureAtlas->resizeCapacity(capacity))
            _textureAtlas->increaseTotalQuadsWith(total);
        return false;
    }
    // The slots gained by growing hold no particles yet, so they are blanked. Growing from 500 to
    // 700 blanks 200 quads from index 500.
    _textureAtlas->fillWithEmptyQuadsFromIndex(capacity, needed - capacity);
    return true;
}

void ParticleBatchNode::addChildByTagOrName(ParticleSystem* child, int zOrder, int tag, const std::string& name,
                                            bool setTag)
{
    if (!acceptsChild(this, child, "ParticleBatchNode::addChild"))
        return;
    // Checked before anything is changed, so a refused system leaves both the child list and the
    // atlas as they were.
    if (!reserveQuads(child->getTotalParticles()))
        return;

    // One command draws all the children, so they share one blend function, and the first system
    // decides it.
    if (_children.empty())
        setBlendFunc(child->getBlendFunc());

    _children.reserve(_children.size() + 4);
    const int pos = searchNewPositionInChildrenForZ(zOrder);
    _children.insert(pos, child);

    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->_setLocalZOrder(zOrder);
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());

    // The new range starts where the previous sibling's ends: a sibling at 100 with 50 particles
    // gives 150. The first child starts at 0.
    int atlasIndex = 0;
    if (pos > 0) {
        auto* previous = static_cast<ParticleSystem*>(_children.at(pos - 1));
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(child, atlasIndex);
    // Set before the system enters, because onChildDetached() gives back quads only for a system
    // whose batch node is this one, and the enter handler may already remove it.
    child->setBatchNode(this);
    // Entered last, held: its enter handler may take it out again, or free this node.
    enterAddedChild(child);
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index)
{
    // An index equal to the total is valid and means appending.
    if (!system || !_textureAtlas || index < 0 || index > _textureAtlas->getTotalQuads())
        return;
    const int count = system->getTotalParticles();
    // When called from addChildByTagOrName() the room is already there and this returns at once; a
    // direct caller needs the check.
    if (!reserveQuads(count))
        return;
    system->setAtlasIndex(index);
    if (index + count != _textureAtlas->getTotalQuads())
        _textureAtlas->moveQuadsFromIndex(index, index + count);
    _textureAtlas->increaseTotalQuadsWith(count);
    updateAllAtlasIndexes();
}

// Recomputes each start index from the child order alone. Systems of 100, 50 and 30 particles
// start at 0, 100 and 150.
void ParticleBatchNode::updateAllAtlasIndexes()
{
    int index = 0;
    for (Node* child : _children) {
        auto* system = static_cast<ParticleSystem*>(child);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

// Finds the first child with a strictly greater z, so a newcomer goes after siblings of equal z.
// For z values 0, 1, 1, 2 a new 1 gets position 3. This relies on _children being sorted by z.
int ParticleBatchNode::searchNewPositionInChildrenForZ(int z) const
{
    const ssize_t count = _children.size();
    for (ssize_t i = 0; i < count; ++i) {
        if (_children.at(i)->getLocalZOrder() > z)
            return static_cast<int>(i);
    }
    return static_cast<int>(count);
}

void ParticleBatchNode::reorderChild(Node* child, int zOrder)
{
    if (!child || zOrder == child->getLocalZOrder())
        return;
    const ssize_t oldIndex = _children.getIndex(child);
    if (oldIndex == -1)
        return;
    auto* system = static_cast<ParticleSystem*>(child);
    // Rewriting the quads below runs an update, which may remove the system.
    system->retain();

    // The search still counts the system at its old place, so a move towards the end is one too
    // far. With z values 0, 1, 2, changing the first to 1 finds position 2, which becomes 1 once
    // the system is taken out.
    ssize_t newIndex = searchNewPositionInChildrenForZ(zOrder);
    if (oldIndex < newIndex)
        --newIndex;
    if (newIndex != oldIndex) {
        _children.erase(oldIndex);
        _children.insert(newIndex, system);
        // Saved before the renumbering overwrites it: the quads must be moved from the old start
        // to the new one.
        const int oldAtlasIndex = system->getAtlasIndex();
        updateAllAtlasIndexes();
        _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(), system->getAtlasIndex());
        system->updateWithNoTime();
    }
    // Stored even when the position stays the same, since later searches compare against it.
    system->_setLocalZOrder(zOrder);
    system->release();
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup)
{
    if (!child || _children.getIndex(child) == -1)
        return;
    // Its quads go in onChildDetached, once its handlers have run.
    Node::removeChild(child, cleanup);
}

void ParticleBatchNode::onChildDetached(Node* child)
{
    Node::onChildDetached(child);
    auto* system = dynamic_cast<ParticleSystem*>(child);
    // A system unbatched beforehand, as removeAllChildrenWithCleanup() does, has no quads left to
    // give back and stops here.
    if (!system || system->getBatchNode() != this || !_textureAtlas)
        return;
    const int count = system->getTotalParticles();
    // The later quads close the gap, and the slots freed at the end are blanked. Removing 30 of
    // 100 quads leaves 70 and blanks 70 to 99.
    _textureAtlas->removeQuadsAtIndex(system->getAtlasIndex(), count);
    _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), count);
    system->setBatchNode(nullptr);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool cleanup)
{
    if (index < 0 || index >= _children.size())
        return;
    removeChild(_children.at(index), cleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Unbatched before the removal: the children's handlers may free this node during it.
    for (Node* child : _children)
        static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    // The quads go in one step; the children no longer name this node as their batch, so
    // onChildDetached() leaves the atlas alone for them.
    if (_textureAtlas)
        _textureAtlas->removeAllQuads();
    Node::removeAllChildrenWithCleanup(cleanup);
}

void ParticleBatchNode::disableParticle(int particleIndex)
{
    // The index counts from the start of the atlas, not of one system's range, and is checked
    // against the capacity, not the quads in use.
    if (!_textureAtlas || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity())
        return;
    V3F_C4B_T2F_Quad* quad = _textureAtlas->getQuads() + particleIndex;
    quad->br.vertices.x = quad->br.vertices.y = 0.f;
    quad->tr.vertices.x = quad->tr.vertices.y = 0.f;
    quad->tl.vertices.x = quad->tl.vertices.y = 0.f;
    quad->bl.vertices.x = quad->bl.vertices.y = 0.f;
}

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);
    draw(renderer, _modelView, flags);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0)
        return;
    // The command is a member because the renderer is given its address and reads it after this
    // call returns. It also refers to the atlas, hence the delayed release in setTextureAtlas().
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

} // namespace kite
