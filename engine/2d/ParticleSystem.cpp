/*
 * Runs a particle emitter on the CPU: it loads settings from a property list, gives birth to
 * particles with random variation, moves and ages them, and hands each live one to a hook for
 * drawing. Initialisation must come first, since it allocates the pool that addParticle() fills
 * and update() walks. Live particles occupy the front of the pool, from 0 to _particleCount - 1,
 * and a dead one is replaced by the last live one. With a batch node, each record also carries a
 * slot number that must stay unique within the system. Texture and blend function are kept in step
 * through updateBlendFunc().
 */
#include "2d/ParticleSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "2d/ParticleBatchNode.h"
#include "base/Base64.h"
#include "base/Log.h"
#include "base/ZipUtils.h"
#include "math/Mat4.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// An embedded particle image is a small picture file; anything that inflates past this is refused.
constexpr std::size_t kMaxEmbeddedImageBytes = 16u * 1024u * 1024u;

// Emission angles and angular speeds are given in degrees and turned into radians at birth for cos
// and sin; particle rotation stays in degrees throughout.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// Uniform in [-1, 1] from the C library's generator; callers that seed it rely on one draw per term.
float randomMinus1To1()
{
    // A draw of 1073741824 gives 0. The cast to float rounds 2147483647 up to 2147483648, so
    // exactly 1 can come out as well.
    return 2.f * (static_cast<float>(std::rand()) * (1.f / 2147483648.f)) - 1.f;
}

bool sameBlend(const BlendFunc& a, const BlendFunc& b)
{
    return a.src == b.src && a.dst == b.dst;
}

// Null marks an absent key, which the read helpers below cannot tell from a stored zero. The
// pointer refers into the map, so it must not outlive the entry.
const Value* find(const ValueMap& dictionary, const char* key)
{
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// An absent key reads as 0, so loading a list overwrites a field even when the list does not
// mention it.
float readFloat(const ValueMap& dictionary, const char* key)
{
    const Value* value = find(dictionary, key);
    return value ? value->asFloat() : 0.f;
}

int readInt(const ValueMap& dictionary, const char* key)
{
    const Value* value = find(dictionary, key);
    return value ? value->asInt() : 0;
}

// A float key truncated toward zero, saturating where the plain conversion would be undefined.
unsigned int readFloatAsUnsigned(const ValueMap& dictionary, const char* key)
{
    const float f = readFloat(dictionary, key);
    // Written as a negated comparison so that NaN, as well as zero and negative values, ends here.
    if (!(f > 0.f))
        return 0;
    // This is 2 to the power of 32, the first float too large for the cast; the next float below
    // it, 4294967040, still fits. A value such as 770.9 becomes 770.
    if (f >= 4294967296.f)
        return UINT_MAX;
    return static_cast<unsigned int>(f);
}

std::string readString(const ValueMap& dictionary, const char* key)
{
    const Value* value = find(dictionary, key);
    return value ? value->asString() : std::string();
}

} // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile)
{
    // The nothrow form yields null instead of throwing when memory runs out, and that null goes to
    // ktCreate together with the init step.
    return ktCreate(new (std::nothrow) ParticleSystem(),
                    [&](ParticleSystem* system) { return system->initWithFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles)
{
    return ktCreate(new (std::nothrow) ParticleSystem(),
                    [&](ParticleSystem* system) { return system->initWithTotalParticles(numberOfParticles); });
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem()
{
    // The pool comes from calloc, so it has to go back through free, not delete. Freeing null is
    // harmless if init never ran.
    std::free(_particles);
    _particles = nullptr;
    if (_texture)
        _texture->release();
}

bool ParticleSystem::init()
{
    return initWithTotalParticles(150);
}

// Returns a zero-filled pool that the caller must free, or null both for a count out of range and
// for failed memory. Zero and kMaxTotalParticles themselves are accepted.
sParticle* ParticleSystem::allocateParticles(int count, const char* caller)
{
    if (count < 0 || count > kMaxTotalParticles) {
        log("%s: %d particles is outside 0 to %d", caller, count, kMaxTotalParticles);
        return nullptr;
    }
    // One record at least, so an empty pool is still a pool.
    return static_cast<sParticle*>(std::calloc(static_cast<size_t>(std::max(count, 1)), sizeof(sParticle)));
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    // The new pool is obtained before the old one is freed, so a failed call leaves the system
    // with its former pool and counts.
    sParticle* pool = allocateParticles(numberOfParticles, "ParticleSystem::initWithTotalParticles");
    if (!pool)
        return false;
    std::free(_particles);
    _particles = pool;
    _totalParticles = numberOfParticles;
    // Records the requested count, not the size of the memory: for 0 particles one record exists,
    // yet addParticle() still refuses to use it.
    _allocatedParticles = numberOfParticles;
    _particleCount = 0;
    _particleIdx = 0;
    if (_batchNode) {
        // Gives the records the slots 0 to n - 1. From here on slots are only swapped between
        // records, never duplicated.
        for (int i = 0; i < _totalParticles; ++i)
            _particles[i].atlasIndex = static_cast<unsigned int>(i);
    }
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    // The resolved path is kept because it later serves as the cache key of an embedded image that
    // has no name.
    _plistFile = files->fullPathForFilename(plistFile);
    ValueMap dictionary = files->getValueMapFromFile(_plistFile);
    // The image is looked for beside the name as given, not the resolved path.
    const size_t slash = plistFile.rfind('/');
    // Keeps the trailing slash, so names can be appended directly: "fx/fire.plist" gives "fx/",
    // and "fire.plist" gives an empty string.
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary)
{
    return initWithDictionary(dictionary, std::string());
}

// Fills the emitter from a property list, looking for the image in dirname unless that is empty. A
// false result can come after many fields have been overwritten, so the object should then be
// discarded.
bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname)
{
    const ValueMap& d = dictionary;
    // Must run before the other reads: it resets blend function, emitter mode and position type,
    // and would wipe values already loaded.
    if (!initWithTotalParticles(readInt(d, "maxParticles")))
        return false;

    _configName = readString(d, "configName");
    // A list with a configName stores a few numbers under another type. The blend source is then
    // read as a float and truncated, and the radii and turning speed are read as integers, so they
    // carry no fraction.
    const bool typed = !_configName.empty();
    _angle = readFloat(d, "angle");
    _angleVar = readFloat(d, "angleVariance");
    _duration = readFloat(d, "duration");
    _blendFunc.src =
        typed ? readFloatAsUnsigned(d, "blendFuncSource") : static_cast<uint32_t>(readInt(d, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(readInt(d, "blendFuncDestination"));

    _startColor = Color4F(readFloat(d, "startColorRed"), readFloat(d, "startColorGreen"),
                          readFloat(d, "startColorBlue"), readFloat(d, "startColorAlpha"));
    _startColorVar = Color4F(readFloat(d, "startColorVarianceRed"), readFloat(d, "startColorVarianceGreen"),
                             readFloat(d, "startColorVarianceBlue"), readFloat(d, "startColorVarianceAlpha"));
    _endColor = Color4F(readFloat(d, "finishColorRed"), readFloat(d, "finishColorGreen"),
                        readFloat(d, "finishColorBlue"), readFloat(d, "finishColorAlpha"));
    _endColorVar = Color4F(readFloat(d, "finishColorVarianceRed"), readFloat(d, "finishColorVarianceGreen"),
                           readFloat(d, "finishColorVarianceBlue"), readFloat(d, "finishColorVarianceAlpha"));

    _startSize = readFloat(d, "startParticleSize");
    _startSizeVar = readFloat(d, "startParticleSizeVariance");
    _endSize = readFloat(d, "finishParticleSize");
    _endSizeVar = readFloat(d, "finishParticleSizeVariance");

    // Moves the node itself. The birth offset _sourcePosition, used by addParticle(), is a
    // separate value and is not loaded here.
    setPosition(readFloat(d, "sourcePositionx"), readFloat(d, "sourcePositiony"));
    _posVar = Vec2(readFloat(d, "sourcePositionVariancex"), readFloat(d, "sourcePositionVariancey"));

    _startSpin = readFloat(d, "rotationStart");
    _startSpinVar = readFloat(d, "rotationStartVariance");
    _endSpin = readFloat(d, "rotationEnd");
    _endSpinVar = readFloat(d, "rotationEndVariance");

    // A list without this key reads as 0 and so becomes a gravity emitter. Only the chosen mode's
    // fields are loaded; the other mode's keep what they had.
    const int emitterType = readInt(d, "emitterType");
    if (emitterType == 0) {
        _emitterMode = Mode::GRAVITY;
        _gravity = Vec2(readFloat(d, "gravityx"), readFloat(d, "gravityy"));
        _speed = readFloat(d, "speed");
        _speedVar = readFloat(d, "speedVariance");
        _radialAccel = readFloat(d, "radialAcceleration");
        _radialAccelVar = readFloat(d, "radialAccelVariance");
        _tangentialAccel = readFloat(d, "tangentialAcceleration");
        _tangentialAccelVar = readFloat(d, "tangentialAccelVariance");
        const Value* isDir = find(d, "rotationIsDir");
        _rotationIsDir = isDir && isDir->asBool();
    } else if (emitterType == 1) {
        _emitterMode = Mode::RADIUS;
        _startRadius = typed ? static_cast<float>(readInt(d, "maxRadius")) : readFloat(d, "maxRadius");
        _startRadiusVar = readFloat(d, "maxRadiusVariance");
        _endRadius = typed ? static_cast<float>(readInt(d, "minRadius")) : readFloat(d, "minRadius");
        _endRadiusVar = readFloat(d, "minRadiusVariance");
        _rotatePerSecond = typed ? static_cast<float>(readInt(d, "rotatePerSecond")) : readFloat(d, "rotatePerSecond");
        _rotatePerSecondVar = readFloat(d, "rotatePerSecondVariance");
    } else {
        return false;
    }

    _life = readFloat(d, "particleLifespan");
    _lifeVar = readFloat(d, "particleLifespanVariance");
    // Births per second that just keep the pool full: 250 particles living 5 seconds give 50.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // Inside a batch node the batch node's texture is used.
    if (!_batchNode) {
        // Starts off; updateBlendFunc(), reached through setTexture(), turns it on for a
        // premultiplied texture with the matching blend.
        _opacityModifyRGB = false;

        const std::string textureFileName = readString(d, "textureFileName");
        std::string textureName = textureFileName;
        const size_t slash = textureName.rfind('/');
        if (slash != std::string::npos) {
            const std::string textureDir = textureName.substr(0, slash + 1);
            // The image's own folder is replaced, not appended to: with dirname "fx/",
            // "img/dot.png" becomes "fx/dot.png".
            if (!dirname.empty() && textureDir != dirname)
                textureName = dirname + textureName.substr(slash + 1);
        } else if (!dirname.empty() && !textureName.empty()) {
            textureName = dirname + textureName;
        }

        // Without a director there is no cache. The file lookup is then skipped, and an embedded
        // image that has a key yields no texture, though loading still succeeds.
        TextureCache* cache = _director ? _director->getTextureCache() : nullptr;
        Texture2D* texture = nullptr;
        if (!textureName.empty() && cache) {
            // A missing image is not worth a popup: the list may embed it.
            FileUtils* files = FileUtils::getInstance();
            const bool notify = files->isPopupNotify();
            files->setPopupNotify(false);
            texture = cache->addImage(textureName);
            files->setPopupNotify(notify);
        }

        // An image found by name wins over embedded data. When neither exists the system simply
        // has no texture, which does not count as failure.
        if (texture) {
            setTexture(texture);
        } else {
            const std::string data = readString(d, "textureImageData");
            if (!data.empty()) {
                // The decoder takes its length as unsigned int, so a longer string would be cut
                // short by the cast.
                if (data.size() > UINT_MAX)
                    return false;
                unsigned char* decoded = nullptr;
                const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                                       static_cast<unsigned int>(data.size()), &decoded);
                // Pointer and length are both checked, and the buffer is freed on failure too,
                // since it may have been allocated before the decoder gave up.
                if (!decoded || decodedLength <= 0) {
                    std::free(decoded);
                    return false;
                }
                unsigned char* inflated = nullptr;
                const long inflatedLength =
                    ZipUtils::inflateMemoryWithLimit(decoded, decodedLength, &inflated, kMaxEmbeddedImageBytes);
                // The inflated picture has its own buffer, so the compressed bytes can go before
                // the result is checked.
                std::free(decoded);
                if (!inflated || inflatedLength <= 0) {
                    std::free(inflated);
                    return false;
                }
                Image* image = new (std::nothrow) Image();
                // The source buffer is freed on the next line, so the image must have finished
                // with it when this call returns.
                const bool loaded = image && image->initWithImageData(inflated, inflatedLength);
                std::free(inflated);
                if (!loaded) {
                    if (image)
                        image->release();
                    return false;
                }
                // Unnamed embedded images are keyed by their list, so lists sharing a folder keep
                // their own pictures; an image of a list without a path is not shared at all.
                const std::string key = textureFileName.empty() ? _plistFile : textureName;
                Texture2D* made = nullptr;
                if (!key.empty()) {
                    if (cache)
                        made = cache->addImage(image, key);
                } else {
                    made =
                        ktCreate(new (std::nothrow) Texture2D(), [&](Texture2D* t) { return t->initWithImage(image); });
                }
                // Gives up the reference from new, whether or not a texture was made from the
                // image.
                image->release();
                if (made)
                    setTexture(made);
            }
        }

        const Value* flipped = find(d, "yCoordFlipped");
        // The value multiplies movement in update(), so a missing key must mean 1; the 0 that
        // readInt() returns would hold particles still.
        _yCoordFlipped = flipped ? flipped->asInt() : 1;
    }
    return true;
}

// Starts one particle in the first free record and returns false when there is none. Each random
// term is drawn in a statement of its own, which fixes the sequence; adding, removing or moving a
// draw changes what a given seed produces.
bool ParticleSystem::addParticle()
{
    // Also bounded by the pool itself: the base class's setTotalParticles only stores the count.
    if (_particleCount >= _totalParticles || _particleCount >= _allocatedParticles)
        return false;

    sParticle* p = &_particles[_particleCount];

    // With a life of 3 and a variance of 0.5 this lies between 2.5 and 3.5. If it is clamped to 0,
    // the divisions below give infinities or NaN, but update() removes the particle before
    // applying them.
    p->timeToLive = std::max(0.f, _life + _lifeVar * randomMinus1To1());

    p->position.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    p->position.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    // Both end points are clamped, so the straight fade between them stays in range: 0.9 with
    // variance 0.3 and a draw of 1 gives 1.2, stored as 1.
    auto channel = [](float base, float var) { return std::clamp(base + var * randomMinus1To1(), 0.f, 1.f); };
    Color4F start;
    start.r = channel(_startColor.r, _startColorVar.r);
    start.g = channel(_startColor.g, _startColorVar.g);
    start.b = channel(_startColor.b, _startColorVar.b);
    start.a = channel(_startColor.a, _startColorVar.a);
    Color4F end;
    end.r = channel(_endColor.r, _endColorVar.r);
    end.g = channel(_endColor.g, _endColorVar.g);
    end.b = channel(_endColor.b, _endColorVar.b);
    end.a = channel(_endColor.a, _endColorVar.a);

    p->color = start;
    // Deltas are changes per second over the whole life: fading from 1 to 0 in 2 seconds gives
    // -0.5.
    p->deltaColor.r = (end.r - start.r) / p->timeToLive;
    p->deltaColor.g = (end.g - start.g) / p->timeToLive;
    p->deltaColor.b = (end.b - start.b) / p->timeToLive;
    p->deltaColor.a = (end.a - start.a) / p->timeToLive;

    p->size = std::max(0.f, _startSize + _startSizeVar * randomMinus1To1());
    // The marker is compared before variance is applied, and in this case no draw is spent on an
    // end size.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p->deltaSize = 0.f;
    } else {
        const float endSize = std::max(0.f, _endSize + _endSizeVar * randomMinus1To1());
        p->deltaSize = (endSize - p->size) / p->timeToLive;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p->rotation = startSpin;
    p->deltaRotation = (endSpin - startSpin) / p->timeToLive;

    // Remembers where the emitter was at birth, in the same space that referencePosition() uses.
    // Grouped particles skip this, as update() does not read the field for them.
    if (_positionType == PositionType::FREE)
        p->startPosition = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::RELATIVE)
        p->startPosition = _position;

    const float theta = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;

    if (_emitterMode == Mode::GRAVITY) {
        const float s = _speed + _speedVar * randomMinus1To1();
        // Despite its name this is a velocity: 90 degrees at speed 100 gives about (0, 100).
        p->direction = Vec2(std::cos(theta) * s, std::sin(theta) * s);
        p->radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        p->tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        // Replaces the start spin with the heading at birth, negated: a particle moving along (0,
        // 1) gets -90. Later turns are not followed; update() only adds deltaRotation.
        if (_rotationIsDir)
            p->rotation = -std::atan2(p->direction.y, p->direction.x) * kRadiansToDegrees;
    } else {
        const float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
        const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        // In this mode the position drawn above has no lasting effect, because update() recomputes
        // it from angle and radius.
        p->radius = startRadius;
        p->deltaRadius =
            _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.f : (endRadius - startRadius) / p->timeToLive;
        p->angle = theta;
        p->angularSpeed = (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }

    // Counted only once the record is filled. Its atlasIndex is left alone, since the slot belongs
    // to the record rather than to the particle.
    ++_particleCount;
    return true;
}

// Ends emission only; particles already alive go on moving and ageing in update() until their time
// runs out.
void ParticleSystem::stopSystem()
{
    _isActive = false;
    _elapsed = _duration;
    // Drops the saved-up time, so a restart does not begin with births owed from before.
    _emitCounter = 0.f;
}

void ParticleSystem::resetSystem()
{
    _isActive = true;
    _elapsed = 0.f;
    // Particles are only marked as expired. The next update() removes them by its usual path,
    // which also disables their batch slots.
    for (int i = 0; i < _particleCount; ++i)
        _particles[i].timeToLive = 0.f;
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // Ties the simulation to the node being entered; onExit() undoes the two steps in reverse
    // order.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit()
{
    unscheduleUpdate();
    Node::onExit();
}

// Gives the emitter's present position in the space in which addParticle() stored startPosition,
// so that their difference is the distance moved since birth.
Vec2 ParticleSystem::referencePosition() const
{
    switch (_positionType) {
    case PositionType::FREE:
        return convertToWorldSpace(Vec2::ZERO);
    case PositionType::RELATIVE:
        return _position;
    case PositionType::GROUPED:
        break;
    }
    return Vec2::ZERO;
}

// Advances the system by dt seconds: first births, then the duration check, then movement and
// removal. Ageing runs even when emission has stopped.
void ParticleSystem::update(float dt)
{
    if (_isActive && _emissionRate != 0.f) {
        if (_particleCount < _totalParticles) {
            // Seconds between births, despite the name. At 50 per second it is 0.02, so a dt of
            // 0.05 gives two births and carries 0.01 over to the next call.
            const float rate = 1.0f / _emissionRate;
            _emitCounter += dt;
            while (_emitCounter > rate) {
                if (!addParticle())
                    break;
                _emitCounter -= rate;
                if (isFull())
                    break;
            }
        }
        // Checked after the births, so the step that passes the duration can still emit.
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed)
            stopSystem();
    }

    _particleIdx = 0;
    // Taken once for the whole loop, since the emitter's place is the same for all particles of
    // this step.
    const Vec2 currentPosition = referencePosition();
    const Mat4 worldToNode = _positionType == PositionType::FREE ? getWorldToNodeTransform() : Mat4::IDENTITY;

    while (_particleIdx < _particleCount) {
        sParticle* p = &_particles[_particleIdx];
        // A particle moved forward from the end has not been visited yet, so it still loses dt
        // exactly once.
        p->timeToLive -= dt;

        if (p->timeToLive > 0.f) {
            if (_emitterMode == Mode::GRAVITY) {
                Vec2 radial;
                // A particle exactly at the origin has no outward direction, so normalising is
                // skipped.
                if (p->position.x != 0.f || p->position.y != 0.f)
                    radial = p->position.getNormalized();
                // The outward direction turned by 90 degrees: (1, 0) becomes (0, 1).
                Vec2 tangential(-radial.y, radial.x);
                radial.x *= p->radialAccel;
                radial.y *= p->radialAccel;
                tangential.x *= p->tangentialAccel;
                tangential.y *= p->tangentialAccel;
                p->direction.x += (_gravity.x + radial.x + tangential.x) * dt;
                p->direction.y += (_gravity.y + radial.y + tangential.y) * dt;
                // Uses the velocity just updated. The flip multiplier acts on both axes here, but
                // only on y in radius mode.
                p->position.x += p->direction.x * dt * static_cast<float>(_yCoordFlipped);
                p->position.y += p->direction.y * dt * static_cast<float>(_yCoordFlipped);
            } else {
                p->angle += p->angularSpeed * dt;
                p->radius += p->deltaRadius * dt;
                // The signs put angle 0 on the negative x side: a radius of 50 gives (-50, 0).
                p->position.x = -std::cos(p->angle) * p->radius;
                p->position.y = -std::sin(p->angle) * p->radius * static_cast<float>(_yCoordFlipped);
            }

            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            p->size = std::max(0.f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            Vec2 newPosition;
            if (_positionType == PositionType::FREE) {
                Vec3 now;
                Vec3 born;
                // Birth and present positions are both brought into node space, so the particle
                // stays put in the world as the emitter moves. Without rotation or scale, an
                // emitter that went from x 10 to 30 turns a local 5 into -15, which is still world
                // 15.
                worldToNode.transformVector(currentPosition.x, currentPosition.y, 0.f, 1.f, &now);
                worldToNode.transformVector(p->startPosition.x, p->startPosition.y, 0.f, 1.f, &born);
                newPosition = Vec2(p->position.x - (now.x - born.x), p->position.y - (now.y - born.y));
            } else if (_positionType == PositionType::RELATIVE) {
                // The same correction in the parent's space: particles stay behind when this node
                // moves, but go along when its parent does.
                newPosition = Vec2(p->position.x - (currentPosition.x - p->startPosition.x),
                                   p->position.y - (currentPosition.y - p->startPosition.y));
            } else {
                newPosition = p->position;
            }
            if (_batchNode) {
                // Adds this node's offset for the batch node; its rotation and scale are not
                // applied.
                newPosition.x += _position.x;
                newPosition.y += _position.y;
            }

            updateQuadWithParticle(p, newPosition);
            ++_particleIdx;
        } else {
            // Saved first, because the copy below overwrites this record and its slot number. The
            // index does not advance in this branch, so the particle moved in is handled next.
            const unsigned int deadIndex = p->atlasIndex;
            if (_particleIdx != _particleCount - 1)
                _particles[_particleIdx] = _particles[_particleCount - 1];
            if (_batchNode) {
                // Slots are numbered within the system: with _atlasIndex 100, slot 3 is quad 103
                // of the batch.
                _batchNode->disableParticle(_atlasIndex + static_cast<int>(deadIndex));
                // The record leaving the live range takes over the freed slot. Without this, two
                // records would share one slot after the copy.
                _particles[_particleCount - 1].atlasIndex = deadIndex;
            }
            --_particleCount;

            if (_particleCount == 0 && _isAutoRemoveOnFinish) {
                unscheduleUpdate();
                // The parent may hold the last reference: nothing of this object is touched after.
                if (_parent)
                    _parent->removeChild(this, true);
                return;
            }
        }
    }

    // A hidden system is still simulated and skips only this last step.
    if (_visible && !_batchNode)
        postStep();
}

void ParticleSystem::updateWithNoTime()
{
    // Live particles neither age nor move, but their quads are worked out again, for instance
    // after the node has been repositioned.
    update(0.f);
}

// Hook called once per live particle in each update. The base version does nothing, so this class
// alone computes positions without storing them for drawing.
void ParticleSystem::updateQuadWithParticle(sParticle* particle, const Vec2& newPosition)
{
    (void)particle;
    (void)newPosition;
}

void ParticleSystem::postStep() {}

void ParticleSystem::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    // The old texture is let go once this system is done with itself.
    KtReleaseLast<Texture2D> swap(_texture, texture);
    // Has to follow the swap, because it reads the alpha format from _texture.
    updateBlendFunc();
}

// Fits the blend function to the texture's alpha format. Only the premultiplied pair is ever
// rewritten; additive or custom blends stay as they were set.
void ParticleSystem::updateBlendFunc()
{
    if (!_texture)
        return;
    const bool premultiplied = _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = false;
    if (sameBlend(_blendFunc, BlendFunc::ALPHA_PREMULTIPLIED)) {
        if (premultiplied)
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    if (sameBlend(_blendFunc, blendFunc))
        return;
    _blendFunc = blendFunc;
    // May change the value just stored: ALPHA_PREMULTIPLIED on a texture without premultiplied
    // alpha ends up as ALPHA_NON_PREMULTIPLIED.
    updateBlendFunc();
}

bool ParticleSystem::isBlendAdditive() const
{
    return sameBlend(_blendFunc, BlendFunc::ADDITIVE);
}

void ParticleSystem::setBlendAdditive(bool additive)
{
    // Switching off does not bring back an earlier custom blend but picks an alpha blend by
    // texture. With no texture it picks the premultiplied one, which setTexture() can still
    // correct.
    if (additive)
        _blendFunc = BlendFunc::ADDITIVE;
    else if (_texture && !_texture->hasPremultipliedAlpha())
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    else
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    _batchNode = batchNode;
    if (batchNode && _particles) {
        // Numbers the slots afresh for the new batch node. The smaller of the two counts is used
        // because _totalParticles can be set above what the pool holds.
        for (int i = 0; i < std::min(_totalParticles, _allocatedParticles); ++i)
            _particles[i].atlasIndex = static_cast<unsigned int>(i);
    }
}

} // namespace kite
