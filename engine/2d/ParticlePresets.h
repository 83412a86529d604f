/*
 * Declares eleven particle effects that share one shape: a static create pair, an init() that
 * passes a default particle count on, and an initWithTotalParticles() override that does the
 * actual set-up. Both ways in therefore end at the same override, and the classes differ in that
 * default and in the values the override sets. None of them adds data members, so running state
 * lives in the base classes.
 */
#pragma once

#include "2d/ParticleSystemQuad.h"

namespace kite {

// Only a pointer to the type is used here, so the declaration is enough; code that calls its
// methods needs renderer/Texture2D.h.
class Texture2D;

// The built-in soft white dot of the presets, shared through the texture cache; null when it cannot
// be made.
Texture2D* getDefaultParticleTexture();

// Ready-made effects: quad systems that only fill in fixed emitter values and take the built-in dot.

class ParticleFire : public ParticleSystemQuad
{
public:
    // Declaring create() here hides the base class overload that takes a list file, so
    // ParticleFire::create("x.plist") does not compile.
    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);
    // The call is virtual, so a subclass that overrides initWithTotalParticles() receives the 250
    // in its own version.
    bool init() override { return initWithTotalParticles(250); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    // Constructor and destructor are protected, so outside code cannot put an instance on the
    // stack or delete it through this type. A constructed object is not yet usable: one of the
    // init methods has to succeed first.
    ParticleFire() = default;
    ~ParticleFire() override = default;
};

class ParticleFireworks : public ParticleSystemQuad
{
public:
    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);
    // The largest default of these presets; where that many particles cost too much, pass a
    // smaller number to createWithTotalParticles().
    bool init() override { return initWithTotalParticles(1500); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleFireworks() = default;
    ~ParticleFireworks() override = default;
};

class ParticleSun : public ParticleSystemQuad
{
public:
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(350); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSun() = default;
    ~ParticleSun() override = default;
};

class ParticleGalaxy : public ParticleSystemQuad
{
public:
    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(200); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleGalaxy() = default;
    ~ParticleGalaxy() override = default;
};

class ParticleFlower : public ParticleSystemQuad
{
public:
    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(250); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleFlower() = default;
    ~ParticleFlower() override = default;
};

class ParticleMeteor : public ParticleSystemQuad
{
public:
    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);
    // Equal to the 150 in ParticleSystem::init(), but stated separately, so a change to the base
    // default leaves this effect alone.
    bool init() override { return initWithTotalParticles(150); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleMeteor() = default;
    ~ParticleMeteor() override = default;
};

class ParticleSpiral : public ParticleSystemQuad
{
public:
    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(500); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSpiral() = default;
    ~ParticleSpiral() override = default;
};

class ParticleExplosion : public ParticleSystemQuad
{
public:
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);
    // The 700 applies only to init(); initWithTotalParticles() works from the count it is handed.
    bool init() override { return initWithTotalParticles(700); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleExplosion() = default;
    ~ParticleExplosion() override = default;
};

class ParticleSmoke : public ParticleSystemQuad
{
public:
    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(200); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSmoke() = default;
    ~ParticleSmoke() override = default;
};

class ParticleSnow : public ParticleSystemQuad
{
public:
    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(700); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSnow() = default;
    ~ParticleSnow() override = default;
};

class ParticleRain : public ParticleSystemQuad
{
public:
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithTotalParticles(1000); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleRain() = default;
    ~ParticleRain() override = default;
};

} // namespace kite
