/*
 * Holds the state and the interface of a particle emitter: a pool of plain records, the settings
 * that shape new particles, and hooks for a subclass that owns the geometry. Three counts have to
 * agree: _allocatedParticles is what the memory can hold, _totalParticles is the limit in use, and
 * _particleCount is the number reported as live. _particleIdx links the update loop to the
 * subclass, which reads it to choose the quad to write and, when drawing, the number of quads to
 * submit. The inline setters only store their value, so nothing derived from it is recomputed at
 * that point.
 */
#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/TextureProtocol.h"
#include "base/Types.h"
#include "base/Value.h"

namespace kite {

class ParticleBatchNode;

// One particle. The gravity and radius groups are separate fields: each mode reads only its own.
struct sParticle
{
    Vec2 position;
    Vec2 startPosition;
    // Components run from 0 to 1 as floats; ParticleSystemQuad scales them by 255 and clamps them
    // only when it writes the vertices.
    Color4F color;
    Color4F deltaColor;
    // Side length of the drawn square. The corners lie half of it from the centre, so a size of 32
    // reaches 16 units each way before rotation.
    float size;
    float deltaSize;
    // Degrees, clockwise when positive: ParticleSystemQuad negates the value before applying its
    // counter-clockwise rotation.
    float rotation;
    float deltaRotation;
    float timeToLive;
    // Slot relative to the system's own _atlasIndex, used inside a batch node only. A system
    // starting at 100 writes the particle with atlasIndex 5 to atlas quad 105.
    unsigned int atlasIndex;
    // Gravity mode.
    Vec2 direction;
    float radialAccel;
    float tangentialAccel;
    // Radius mode.
    float angle;
    float angularSpeed;
    float radius;
    float deltaRadius;
};

// The particle emitter: emits, moves, ages and retires particles once a frame and hands each live one
// to updateQuadWithParticle. It draws nothing itself; ParticleSystemQuad does.
class ParticleSystem : public Node, public TextureProtocol
{
public:
    enum class Mode
    {
        GRAVITY = 0,
        RADIUS = 1,
    };

    enum class PositionType
    {
        FREE = 0,
        RELATIVE = 1,
        GROUPED = 2,
    };

    // Unscoped on purpose of use: the values convert to float without a cast, so
    // setDuration(DURATION_INFINITY) stores -1. The three share that value and are told apart only
    // by the setting they are stored in.
    enum
    {
        DURATION_INFINITY = -1,
        START_SIZE_EQUAL_TO_END_SIZE = -1,
        START_RADIUS_EQUAL_TO_END_RADIUS = -1,
    };

    // Largest pool a system accepts: the most quads 16-bit indices can address. Larger or negative
    // counts fail with a log line before anything is allocated.
    static constexpr int kMaxTotalParticles = 65536 / 4;

    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    bool init() override;
    virtual bool initWithFile(const std::string& plistFile);
    virtual bool initWithDictionary(const ValueMap& dictionary);
    virtual bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    bool addParticle();
    // Tests for equality, so it works only while the live count cannot pass the limit. With a
    // total of 0 it is true from the start, since 0 == 0.
    bool isFull() const { return _particleCount == _totalParticles; }
    void stopSystem();
    void resetSystem();

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    // The flag is read each time a quad is written, so a change reaches a particle's colours the
    // next time its quad is updated.
    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // Writes the geometry of a live particle; nothing here.
    virtual void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition);
    // Runs after each update of a visible system outside a batch node; nothing here.
    virtual void postStep();
    virtual void updateWithNoTime();

    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // Gravity mode.
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speedVar) { _speedVar = speedVar; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }

    // Radius mode.
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float startRadius) { _startRadius = startRadius; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float startRadiusVar) { _startRadiusVar = startRadiusVar; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float endRadius) { _endRadius = endRadius; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float endRadiusVar) { _endRadiusVar = endRadiusVar; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    virtual bool isActive() const { return _isActive; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);

    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    // ParticleSystemQuad extends this: joining a batch node copies its quads into the atlas and
    // frees its own, leaving allocates them again. An override has to call this version, because
    // the later steps read _batchNode.
    virtual void setBatchNode(ParticleBatchNode* batchNode);

    // The limit in use, not the size of the memory: after ParticleSystemQuad lowers it,
    // _allocatedParticles keeps the larger number.
    virtual int getTotalParticles() const { return _totalParticles; }
    // Only stores the count here; ParticleSystemQuad reallocates.
    virtual void setTotalParticles(int totalParticles) { _totalParticles = totalParticles; }

    Texture2D* getTexture() const override { return _texture; }
    // ParticleSystemQuad's override also rewrites the texture coordinates. Calling this base
    // version directly on such a system leaves the coordinates as they were.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Virtual so that a subclass can add storage of its own. ParticleSystemQuad calls this version
    // first and then sizes its quads, indices and buffers from _allocatedParticles.
    virtual bool initWithTotalParticles(int numberOfParticles);
    virtual void updateBlendFunc();

    int getAtlasIndex() const { return _atlasIndex; }
    // Moves nothing: quads already written stay in their old atlas slots. The index also has to be
    // right by the time ParticleSystemQuad::setBatchNode copies its quads to that slot.
    void setAtlasIndex(int index) { _atlasIndex = index; }
    unsigned int getParticleCount() const { return _particleCount; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }
    float getLife() const { return _life; }
    // Leaves _emissionRate alone. ParticleSystemQuad::setTotalParticles derives the rate from this
    // value, so set the life before the total when the two should match.
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    // Converts no particle already in the pool; only the stored mode changes here.
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    float getEmissionRate() const { return _emissionRate; }
    // ParticleSystemQuad::setTotalParticles overwrites the rate with total / life whenever it
    // accepts a count, so a custom rate has to be set after that call.
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }

protected:
    ParticleSystem();
    ~ParticleSystem() override;

    // Allocates count zeroed records, or null; refuses a count outside 0 to kMaxTotalParticles.
    static sParticle* allocateParticles(int count, const char* caller);
    // The emitter's reference point for this frame's particles.
    Vec2 referencePosition() const;

    std::string _plistFile;
    std::string _configName;
    float _elapsed = 0.f;
    // ParticleSystemQuad grows this block with realloc, so it has to come from the malloc family
    // and never from new[].
    sParticle* _particles = nullptr;
    float _emitCounter = 0.f;
    // Index of the particle being handled while quads are written: ParticleSystemQuad writes its
    // own quad at this position. In draw it serves as the number of quads to submit, so after an
    // update it has to equal the number written.
    int _particleIdx = 0;
    // Null means the system draws itself from its own quads; otherwise its geometry belongs in
    // this node's atlas.
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    // Capacity of _particles, and in ParticleSystemQuad of the quads and indices too. Raise it
    // only after all of those blocks have grown, since the bounds checks trust it.
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0.f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.f;
    float _lifeVar = 0.f;
    float _angle = 0.f;
    float _angleVar = 0.f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.f;
    float _startSizeVar = 0.f;
    float _endSize = 0.f;
    float _endSizeVar = 0.f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.f;
    float _startSpinVar = 0.f;
    float _endSpin = 0.f;
    float _endSpinVar = 0.f;
    float _emissionRate = 0.f;
    // Can be below _allocatedParticles, which lets the limit drop and rise again without
    // allocating.
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
    bool _isAutoRemoveOnFinish = false;

    Vec2 _gravity;
    float _speed = 0.f;
    float _speedVar = 0.f;
    float _tangentialAccel = 0.f;
    float _tangentialAccelVar = 0.f;
    float _radialAccel = 0.f;
    float _radialAccelVar = 0.f;
    bool _rotationIsDir = false;
    float _startRadius = 0.f;
    float _startRadiusVar = 0.f;
    float _endRadius = 0.f;
    float _endRadiusVar = 0.f;
    float _rotatePerSecond = 0.f;
    float _rotatePerSecondVar = 0.f;

private:
    // A memberwise copy would leave two systems holding the same _particles block.
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
};

} // namespace kite
