-- Particle effects made and driven from a script: presets, lists, dictionaries and a batch node.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local lists = here .. "../fixtures/particles/"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
local size = director:getWinSize()

-- A preset is its own class, with its values.
local fire = kt.ParticleFire:create()
check.eq(tolua.type(fire), "kt.ParticleFire", "a preset as its own class")
check.eq(fire:getTotalParticles(), 250, "the fire's pool")
check.near(fire:getEmissionRate(), 250 / 3, "the fire's rate", 1e-3)
check.truthy(fire:isBlendAdditive(), "the fire blends additively")
check.eq(fire:getPositionX(), size.width / 2, "centred")
check.eq(fire:getPositionY(), 60, "near the bottom")
check.truthy(fire:getTexture(), "the built-in dot")
check.eq(kt.ParticleSmoke:create():getTexture(), fire:getTexture(), "one texture for every preset")
scene:addChild(fire)
check.eq(fire:getParticleCount(), 0, "nothing before the first update")
fire:update(0.1)
check.truthy(fire:getParticleCount() >= 8, "emitted after stepping: " .. fire:getParticleCount())
step(2)
check.eq(kt.ParticleSnow:createWithTotalParticles(50):getEmissionRate(), 10, "the snow's rate keeps to 10")

-- A list with its image embedded: 20 particles that live 2 s, so 10 a second.
local fromList = kt.ParticleSystemQuad:create(lists .. "gravity.plist")
check.eq(tolua.type(fromList), "kt.ParticleSystemQuad", "a list-made system")
check.eq(fromList:getTotalParticles(), 20, "maxParticles")
check.eq(fromList:getEmissionRate(), 10, "total / life")
check.eq(fromList:getEmitterMode(), 0, "gravity mode")
check.eq(fromList:getGravity().y, -10, "gravity")
check.truthy(fromList:getTexture(), "the embedded image")
scene:addChild(fromList)
fromList:update(0.55)
check.eq(fromList:getParticleCount(), 5, "five in half a second")
step(2)
fromList:stopSystem()
check.eq(fromList:isActive(), false, "stopped")
fromList:resetSystem()
check.eq(fromList:isActive(), true, "restarted")

check.eq(kt.ParticleSystemQuad:create(lists .. "emitter2.plist"), nil, "an emitter type of 2 gives nil")
check.eq(kt.ParticleSystemQuad:create(lists .. "hostile_max.plist"), nil, "a hostile pool size gives nil")
check.eq(kt.ParticleSystemQuad:create(lists .. "no_such.plist"):getTotalParticles(), 0, "a missing list: an empty pool")

-- From a table, in radius mode.
local spinner = kt.ParticleSystemQuad:create({maxParticles = 4, emitterType = 1, maxRadius = 12.7, minRadius = -1,
                                              rotatePerSecond = 90, particleLifespan = 2})
check.eq(spinner:getEmitterMode(), 1, "radius mode")
check.near(spinner:getStartRadius(), 12.7, "a float without a config name", 1e-5)
spinner:update(1.1)
check.eq(spinner:getParticleCount(), 2, "two a second (an exact second owes one, the rule is strictly more)")

-- Systems of one texture drawn by a batch node.
local batch = kt.ParticleBatchNode:createWithTexture(fromList:getTexture())
check.eq(tolua.type(batch), "kt.ParticleBatchNode", "a batch node")
local a = kt.ParticleSystemQuad:createWithTotalParticles(10)
local b = kt.ParticleSystemQuad:createWithTotalParticles(6)
batch:addChild(a)
batch:addChild(b)
check.eq(b:getAtlasIndex(), 10, "the second range follows the first")
check.eq(a:getBatchNode(), batch, "in the batch node")
scene:addChild(batch)
step(1)
-- The batch node holds the only reference: keep one while the system leaves it.
a:retain()
batch:removeChild(a, true)
check.eq(b:getAtlasIndex(), 0, "renumbered")
check.eq(a:getBatchNode(), nil, "on its own again")
check.eq(a:getTexture(), batch:getTexture(), "with the batch node's texture")
a:release()
