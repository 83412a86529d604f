/*
 * Builds ready-made particle effects from tables of numbers. A macro generates the same three
 * methods for each effect class; initWithTotalParticles() first sets up the base quad system and
 * then applyPreset() copies one table into it through setters. That order matters, because most
 * emission rates are derived from the particle count. The effects share one default texture,
 * decoded from image data in memory and kept in the texture cache.
 */
#include "2d/ParticlePresets.h"

#include <new>
#include <string>

#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

namespace kite {

// The size is written out because sizeof is applied to this declaration below; it has to match the
// definition of the array.
extern const unsigned char kt_default_particle_png[722];

namespace {

// A cache key, not a file to open: the texture is added under it from memory.
const char* const kDefaultTextureKey = "/__firePngData";

// States whether additive blending is set, and whether before or after the texture. The order
// matters because setting a texture can depend on the blending already chosen.
enum class Blending
{
    TEXTURE_THEN_ADDITIVE,
    TEXTURE_THEN_NOT_ADDITIVE,
    // Additive blending before the texture: the texture then leaves the colours unpremultiplied.
    ADDITIVE_THEN_TEXTURE,
};

// A point of the window: x = W * wx + ox, y = H * hy + oy.
struct WindowPoint
{
    // The w and h factors are fractions of the window, the o values fixed distances. In a 480 by
    // 320 window {0.5, 0, 1, 10} gives x = 240 and y = 330, ten above the top edge.
    float wx, ox, hy, oy;
};

// The tables fill this struct by position, so adding or moving a field means changing every table
// in step.
struct Preset
{
    float duration;
    Vec2 gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    // When false, the two tangential values below are not applied and the system keeps those it
    // has. True with zeros is different: it overwrites them.
    bool setsTangential;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    WindowPoint position;
    // Works like setsTangential: when false, posVar is ignored.
    bool setsPosVar;
    WindowPoint posVar;
    float life, lifeVar;
    float startSize, startSizeVar;
    // The rate is count / rateDivisor, or fixedRate when the divisor is 0.
    float rateDivisor, fixedRate;
    Color4F startColor, startColorVar, endColor, endColorVar;
    Blending blending;
};

constexpr WindowPoint kCentre{0.5f, 0.f, 0.5f, 0.f};
// As a position variance this makes all particles start from a single point.
constexpr WindowPoint kZero{0.f, 0.f, 0.f, 0.f};
constexpr Color4F kNone{0.f, 0.f, 0.f, 0.f};
// As an end colour under additive blending, black adds nothing to the picture, so particles fade
// out although their alpha stays 1.
constexpr Color4F kOpaqueBlack{0.f, 0.f, 0.f, 1.f};
// As a variance it spreads red, green and blue but leaves alpha fixed. As an end colour its zero
// alpha makes the particle fade out.
constexpr Color4F kHalfGrey{0.5f, 0.5f, 0.5f, 0.f};

// The rate divisor equals the life, which keeps the pool just about full: 300 particles give 100
// per second, and each lives about 3 seconds. Most tables follow this rule, so life and divisor
// should be changed together.
const Preset kFire{-1,
                   Vec2(0, 0),
                   60,
                   20,
                   0,
                   0,
                   false,
                   0,
                   0,
                   90,
                   10,
                   {0.5f, 0, 0, 60},
                   true,
                   {0, 40, 0, 20},
                   3,
                   0.25f,
                   54,
                   10,
                   3,
                   0,
                   Color4F(0.76f, 0.25f, 0.12f, 1),
                   kNone,
                   kOpaqueBlack,
                   kNone,
                   Blending::TEXTURE_THEN_ADDITIVE};
// Launched upwards at 180 against a gravity of -90, a typical particle stops rising after 2
// seconds and falls for the rest of its 3.5.
const Preset kFireworks{-1,
                        Vec2(0, -90),
                        180,
                        50,
                        0,
                        0,
                        false,
                        0,
                        0,
                        90,
                        20,
                        kCentre,
                        false,
                        kZero,
                        3.5f,
                        1,
                        8,
                        2,
                        3.5f,
                        0,
                        Color4F(0.5f, 0.5f, 0.5f, 1),
                        Color4F(0.5f, 0.5f, 0.5f, 0.1f),
                        Color4F(0.1f, 0.1f, 0.1f, 0.2f),
                        Color4F(0.1f, 0.1f, 0.1f, 0.2f),
                        Blending::TEXTURE_THEN_NOT_ADDITIVE};
// An angle variance of 360 sends particles in all directions. This is the only table that sets
// additive blending before the texture.
const Preset kSun{-1,
                  Vec2(0, 0),
                  20,
                  5,
                  0,
                  0,
                  false,
                  0,
                  0,
                  90,
                  360,
                  kCentre,
                  true,
                  kZero,
                  1,
                  0.5f,
                  30,
                  10,
                  1,
                  0,
                  Color4F(0.76f, 0.25f, 0.12f, 1),
                  kNone,
                  kOpaqueBlack,
                  kNone,
                  Blending::ADDITIVE_THEN_TEXTURE};
// The negative radial acceleration pulls particles back to the centre while the tangential one
// pushes them sideways, which bends their paths into arcs.
const Preset kGalaxy{-1,
                     Vec2(0, 0),
                     60,
                     10,
                     -80,
                     0,
                     true,
                     80,
                     0,
                     90,
                     360,
                     kCentre,
                     true,
                     kZero,
                     4,
                     1,
                     37,
                     10,
                     4,
                     0,
                     Color4F(0.12f, 0.25f, 0.76f, 1),
                     kNone,
                     kOpaqueBlack,
                     kNone,
                     Blending::TEXTURE_THEN_ADDITIVE};
// A start colour of 0.5 with a variance of 0.5 lets red, green and blue each fall anywhere from 0
// to 1.
const Preset kFlower{-1,
                     Vec2(0, 0),
                     80,
                     10,
                     -60,
                     0,
                     true,
                     15,
                     0,
                     90,
                     360,
                     kCentre,
                     true,
                     kZero,
                     4,
                     1,
                     30,
                     10,
                     4,
                     0,
                     Color4F(0.5f, 0.5f, 0.5f, 1),
                     Color4F(0.5f, 0.5f, 0.5f, 0.5f),
                     kOpaqueBlack,
                     kNone,
                     Blending::TEXTURE_THEN_ADDITIVE};
// Gravity outweighs the low start speed of 15: after one second it has added 200 to the left and
// 200 upwards, which draws the particles into a tail.
const Preset kMeteor{-1,
                     Vec2(-200, 200),
                     15,
                     5,
                     0,
                     0,
                     true,
                     0,
                     0,
                     90,
                     360,
                     kCentre,
                     true,
                     kZero,
                     2,
                     1,
                     60,
                     10,
                     2,
                     0,
                     Color4F(0.2f, 0.4f, 0.7f, 1),
                     Color4F(0, 0, 0.2f, 0.1f),
                     kOpaqueBlack,
                     kNone,
                     Blending::TEXTURE_THEN_ADDITIVE};
// Speed, angle, life, size and both accelerations have no variance, so particles follow one
// another along the same curve. Only their colours differ.
const Preset kSpiral{-1,
                     Vec2(0, 0),
                     150,
                     0,
                     -380,
                     0,
                     true,
                     45,
                     0,
                     90,
                     0,
                     kCentre,
                     true,
                     kZero,
                     12,
                     0,
                     20,
                     0,
                     12,
                     0,
                     Color4F(0.5f, 0.5f, 0.5f, 1),
                     kHalfGrey,
                     Color4F(0.5f, 0.5f, 0.5f, 1),
                     kHalfGrey,
                     Blending::TEXTURE_THEN_NOT_ADDITIVE};
// Duration and rate divisor are both 0.1, so the whole count is emitted in one burst: 700
// particles give a rate of 7000, which over 0.1 seconds is 700.
const Preset kExplosion{0.1f,
                        Vec2(0, 0),
                        70,
                        40,
                        0,
                        0,
                        true,
                        0,
                        0,
                        90,
                        360,
                        kCentre,
                        true,
                        kZero,
                        5,
                        2,
                        15,
                        10,
                        0.1f,
                        0,
                        Color4F(0.7f, 0.1f, 0.2f, 1),
                        kHalfGrey,
                        kHalfGrey,
                        kHalfGrey,
                        Blending::TEXTURE_THEN_NOT_ADDITIVE};
// Starts on the bottom edge, spread by 20 to either side. Without additive blending, the opaque
// black end colour darkens the smoke instead of making it vanish.
const Preset kSmoke{-1,
                    Vec2(0, 0),
                    25,
                    10,
                    0,
                    0,
                    false,
                    0,
                    0,
                    90,
                    5,
                    {0.5f, 0, 0, 0},
                    true,
                    {0, 20, 0, 0},
                    4,
                    1,
                    60,
                    10,
                    4,
                    0,
                    Color4F(0.8f, 0.8f, 0.8f, 1),
                    Color4F(0.02f, 0.02f, 0.02f, 0),
                    kOpaqueBlack,
                    kNone,
                    Blending::TEXTURE_THEN_NOT_ADDITIVE};
// The divisor is 0, so 10 particles a second are emitted whatever the count. At a life of 45 about
// 450 would be alive at once, and a smaller count limits that. The position variance of half the
// width to either side covers the whole top edge.
const Preset kSnow{-1,
                   Vec2(0, -1),
                   5,
                   1,
                   0,
                   1,
                   true,
                   0,
                   1,
                   -90,
                   5,
                   {0.5f, 0, 1, 10},
                   true,
                   {0.5f, 0, 0, 0},
                   45,
                   15,
                   10,
                   5,
                   0,
                   10,
                   Color4F(1, 1, 1, 1),
                   kNone,
                   Color4F(1, 1, 1, 0),
                   kNone,
                   Blending::TEXTURE_THEN_NOT_ADDITIVE};
// Also a fixed rate: 20 a second with a life of 4.5 keeps about 90 drops alive. The sideways part
// of gravity slants their fall to the right.
const Preset kRain{-1,
                   Vec2(10, -10),
                   130,
                   30,
                   0,
                   1,
                   true,
                   0,
                   1,
                   -90,
                   5,
                   {0.5f, 0, 1, 0},
                   true,
                   {0.5f, 0, 0, 0},
                   4.5f,
                   0,
                   4,
                   2,
                   0,
                   20,
                   Color4F(0.7f, 0.8f, 1, 1),
                   kNone,
                   Color4F(0.7f, 0.8f, 1, 0.5f),
                   kNone,
                   Blending::TEXTURE_THEN_NOT_ADDITIVE};

// Serves for variances too, where the result is a spread and not a place: a wx of 0.5 then means
// half the window width to either side.
Vec2 inWindow(const WindowPoint& p, const Size& window)
{
    return Vec2(window.width * p.wx + p.ox, window.height * p.hy + p.oy);
}

bool applyPreset(ParticleSystemQuad* system, const Preset& preset)
{
    // Has to come before setTexture() below; the other two blending cases are handled after it.
    if (preset.blending == Blending::ADDITIVE_THEN_TEXTURE)
        system->setBlendAdditive(true);

    system->setDuration(preset.duration);
    system->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    system->setGravity(preset.gravity);
    system->setSpeed(preset.speed);
    system->setSpeedVar(preset.speedVar);
    system->setRadialAccel(preset.radialAccel);
    system->setRadialAccelVar(preset.radialAccelVar);
    if (preset.setsTangential) {
        system->setTangentialAccel(preset.tangentialAccel);
        system->setTangentialAccelVar(preset.tangentialAccelVar);
    }
    system->setAngle(preset.angle);
    system->setAngleVar(preset.angleVar);

    // The window size is read once, here, so a later resize does not move the effect.
    const Size window = Director::getInstance()->getWinSize();
    system->setPosition(inWindow(preset.position, window));
    if (preset.setsPosVar)
        system->setPosVar(inWindow(preset.posVar, window));

    system->setLife(preset.life);
    system->setLifeVar(preset.lifeVar);
    system->setStartSize(preset.startSize);
    system->setStartSizeVar(preset.startSizeVar);
    // Not part of the tables: in every preset a particle keeps its start size for its whole life.
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // The count is known only because the base init ran first. 250 particles with a divisor of 3
    // give about 83 per second, while a divisor of 0 takes fixedRate and avoids the division.
    const float count = static_cast<float>(system->getTotalParticles());
    system->setEmissionRate(preset.rateDivisor != 0.f ? count / preset.rateDivisor : preset.fixedRate);
    system->setStartColor(preset.startColor);
    system->setStartColorVar(preset.startColorVar);
    system->setEndColor(preset.endColor);
    system->setEndColorVar(preset.endColorVar);

    // A missing texture does not fail the preset: the remaining settings still apply.
    if (Texture2D* texture = getDefaultParticleTexture())
        system->setTexture(texture);
    if (preset.blending == Blending::TEXTURE_THEN_ADDITIVE)
        system->setBlendAdditive(true);
    else if (preset.blending == Blending::TEXTURE_THEN_NOT_ADDITIVE)
        system->setBlendAdditive(false);
    return true;
}

} // namespace

// Returns null when there is no cache, no memory for the image, or the data cannot be decoded. No
// reference is taken for the caller.
Texture2D* getDefaultParticleTexture()
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache)
        return nullptr;
    // Looked up first, so the image is decoded again only if the texture has left the cache.
    if (Texture2D* texture = cache->getTextureForKey(kDefaultTextureKey))
        return texture;
    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageData(kt_default_particle_png, sizeof(kt_default_particle_png)))
        texture = cache->addImage(image, kDefaultTextureKey);
    // Balances the new above whether or not decoding worked; the image is needed only to make the
    // texture.
    image->release();
    return texture;
}

// The base init is called by its qualified name, as an unqualified call would recurse into the
// method being defined. The && keeps applyPreset() from touching a system whose init failed.
#define KITE_PARTICLE_PRESET_BODY(Name, table)                                                                         \
    Name* Name::create()                                                                                               \
    {                                                                                                                  \
        return ktCreate(new (std::nothrow) Name(), [](Name* system) { return system->init(); });                       \
    }                                                                                                                  \
    Name* Name::createWithTotalParticles(int numberOfParticles)                                                        \
    {                                                                                                                  \
        return ktCreate(new (std::nothrow) Name(),                                                                     \
                        [&](Name* system) { return system->initWithTotalParticles(numberOfParticles); });              \
    }                                                                                                                  \
    bool Name::initWithTotalParticles(int numberOfParticles)                                                           \
    {                                                                                                                  \
        return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) && applyPreset(this, table);              \
    }

// Each line ties a class to its table. A new effect needs its class declared, a table above and a
// line here.
KITE_PARTICLE_PRESET_BODY(ParticleFire, kFire)
KITE_PARTICLE_PRESET_BODY(ParticleFireworks, kFireworks)
KITE_PARTICLE_PRESET_BODY(ParticleSun, kSun)
KITE_PARTICLE_PRESET_BODY(ParticleGalaxy, kGalaxy)
KITE_PARTICLE_PRESET_BODY(ParticleFlower, kFlower)
KITE_PARTICLE_PRESET_BODY(ParticleMeteor, kMeteor)
KITE_PARTICLE_PRESET_BODY(ParticleSpiral, kSpiral)
KITE_PARTICLE_PRESET_BODY(ParticleExplosion, kExplosion)
KITE_PARTICLE_PRESET_BODY(ParticleSmoke, kSmoke)
KITE_PARTICLE_PRESET_BODY(ParticleSnow, kSnow)
KITE_PARTICLE_PRESET_BODY(ParticleRain, kRain)

#undef KITE_PARTICLE_PRESET_BODY

} // namespace kite
