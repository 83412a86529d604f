#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/TextureProtocol.h"
#include "base/Types.h"
#include "renderer/BatchCommand.h"

namespace kite {

class ParticleSystem;
class TextureAtlas;

// Draws particle systems of one texture with a single command. Each child owns a contiguous range of the
// atlas, in child order, and writes its particles there; children are never visited.
class ParticleBatchNode : public Node, public TextureProtocol
{
public:
    static constexpr int kDefaultCapacity = 500;

    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = kDefaultCapacity);
    static ParticleBatchNode* create(const std::string& imageFile, int capacity = kDefaultCapacity);

    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& imageFile, int capacity);

    using Node::addChild;
    // Only particle systems are taken, and only while the atlas can hold them (log line otherwise).
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    // Gives the system the atlas range from index on.
    void insertChild(ParticleSystem* system, int index);
    void removeChild(Node* child, bool cleanup) override;
    void removeChildAtIndex(int index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    // Makes the quad invisible by collapsing its corners to the origin.
    void disableParticle(int particleIndex);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);

protected:
    ParticleBatchNode() = default;
    ~ParticleBatchNode() override;

    void onChildDetached(Node* child) override;

    void addChildByTagOrName(ParticleSystem* child, int zOrder, int tag, const std::string& name, bool setTag);
    // Makes room for count more quads; false (with a log line) when the atlas cannot hold them.
    bool reserveQuads(int count);
    void updateAllAtlasIndexes();
    int searchNewPositionInChildrenForZ(int z) const;

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;

private:
    ParticleBatchNode(const ParticleBatchNode&) = delete;
    ParticleBatchNode& operator=(const ParticleBatchNode&) = delete;
};

} // namespace kite
