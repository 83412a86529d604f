#pragma once

#include "2d/ParticleSystemQuad.h"

namespace kite {

class Texture2D;

// The built-in soft white dot of the presets, shared through the texture cache; null when it cannot
// be made.
Texture2D* getDefaultParticleTexture();

// Ready-made effects: quad systems that only fill in fixed emitter values and take the built-in dot.
#define KITE_PARTICLE_PRESET(Name, defaultCount)                                                                       \
    class Name : public ParticleSystemQuad                                                                             \
    {                                                                                                                  \
    public:                                                                                                            \
        static Name* create();                                                                                         \
        static Name* createWithTotalParticles(int numberOfParticles);                                                  \
        bool init() override { return initWithTotalParticles(defaultCount); }                                          \
        bool initWithTotalParticles(int numberOfParticles) override;                                                   \
                                                                                                                       \
    protected:                                                                                                         \
        Name() = default;                                                                                              \
        ~Name() override = default;                                                                                    \
    };

KITE_PARTICLE_PRESET(ParticleFire, 250)
KITE_PARTICLE_PRESET(ParticleFireworks, 1500)
KITE_PARTICLE_PRESET(ParticleSun, 350)
KITE_PARTICLE_PRESET(ParticleGalaxy, 200)
KITE_PARTICLE_PRESET(ParticleFlower, 250)
KITE_PARTICLE_PRESET(ParticleMeteor, 150)
KITE_PARTICLE_PRESET(ParticleSpiral, 500)
KITE_PARTICLE_PRESET(ParticleExplosion, 700)
KITE_PARTICLE_PRESET(ParticleSmoke, 200)
KITE_PARTICLE_PRESET(ParticleSnow, 700)
KITE_PARTICLE_PRESET(ParticleRain, 1000)

#undef KITE_PARTICLE_PRESET

} // namespace kite
