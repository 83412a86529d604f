#pragma once

#include <string>

#include "2d/ParticleSystem.h"
#include "renderer/QuadCommand.h"

namespace kite {

class EventCustom;
class IndexBuffer;
class SpriteFrame;
class VertexBuffer;
struct V3F_C4B_T2F_Quad;

// The particle system that draws: one textured, coloured square per live particle, all in one quad
// command. Inside a ParticleBatchNode it writes into the batch node's atlas instead of its own quads.
class ParticleSystemQuad : public ParticleSystem
{
public:
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    bool initWithTotalParticles(int numberOfParticles) override;

    void setTexture(Texture2D* texture) override;
    // The rectangle is in points; its texture coordinates go to every quad of the system.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // Takes the frame's texture, whole.
    void setDisplayFrame(SpriteFrame* spriteFrame);

    void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) override;
    void postStep() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Grows the pool (losing the live particles) or only lowers the count; refused inside a batch node.
    void setTotalParticles(int totalParticles) override;
    void setBatchNode(ParticleBatchNode* batchNode) override;

    // After the GL context was recreated: the old buffer names are dropped, not deleted.
    void listenRendererRecreated(EventCustom* event);

    std::string getDescription() const override;

    // The system's own quads (null inside a batch node) and its index pattern.
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    const unsigned short* getIndices() const { return _indices; }
    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }

protected:
    ParticleSystemQuad() = default;
    ~ParticleSystemQuad() override;

    void initTexCoordsWithRect(const Rect& rect);
    // Own quads and indices for the whole pool; false when they cannot be had.
    bool allocMemory();
    void freeMemory();
    void initIndices();
    void setupBuffers();
    void releaseBuffers();

    V3F_C4B_T2F_Quad* _quads = nullptr;
    unsigned short* _indices = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    QuadCommand _quadCommand;

private:
    ParticleSystemQuad(const ParticleSystemQuad&) = delete;
    ParticleSystemQuad& operator=(const ParticleSystemQuad&) = delete;
};

} // namespace kite
