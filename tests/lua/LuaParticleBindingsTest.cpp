/*
 * Compares the particle classes in the binding manifest with the bases and functions scripts rely
 * on. A helper turns the functions of a class into one sorted line of text, which the test uses in
 * two ways: compared whole where the list must match exactly, and searched for single names where
 * further functions are allowed.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"

#include <set>
#include <string>

#include "rapidjson/document.h"

namespace {

// Joins the function names with single spaces in alphabetical order, whatever their order in the
// manifest. A row with create and addParticle gives "addParticle create"; a row without functions
// gives an empty string.
std::string functionsOf(const rapidjson::Value& row)
{
    std::set<std::string> sorted;
    for (auto f = row["functions"].MemberBegin(); f != row["functions"].MemberEnd(); ++f)
        sorted.insert(f->name.GetString());
    std::string joined;
    for (const std::string& name : sorted)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

// The particle classes in the generated manifest: each with its base, the presets with exactly their two
// creators (everything else comes from the quad system), the systems with what scripts drive them by.
TEST(LuaParticleBindings, TheManifestHasEveryParticleClass)
{
    rapidjson::Document manifest;
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    const auto& classes = manifest["classes"];

    const std::pair<const char*, const char*> bases[] = {
        {"kt.ParticleSystem", "kt.Node"},
        {"kt.ParticleSystemQuad", "kt.ParticleSystem"},
        {"kt.ParticleBatchNode", "kt.Node"},
    };
    for (const auto& row : bases) {
        ASSERT_TRUE(classes.HasMember(row.first)) << row.first;
        EXPECT_STREQ(classes[row.first]["base"].GetString(), row.second) << row.first;
    }
    for (const char* preset :
         {"Fire", "Fireworks", "Sun", "Galaxy", "Flower", "Meteor", "Spiral", "Explosion", "Smoke", "Snow", "Rain"}) {
        const std::string name = std::string("kt.Particle") + preset;
        ASSERT_TRUE(classes.HasMember(name.c_str())) << name;
        EXPECT_STREQ(classes[name.c_str()]["base"].GetString(), "kt.ParticleSystemQuad") << name;
        EXPECT_EQ(functionsOf(classes[name.c_str()]), "create createWithTotalParticles") << name;
    }

    // The spaces at both ends let each name be searched as a whole word. Without them "create"
    // would also be found inside "createWithTotalParticles", and the first and last names would
    // never match.
    const std::string system = " " + functionsOf(classes["kt.ParticleSystem"]) + " ";
    for (const char* wanted :
         {"create", "createWithTotalParticles", "initWithDictionary", "initWithFile", "addParticle", "stopSystem",
          "resetSystem", "isFull", "getParticleCount", "setEmitterMode", "getEmitterMode", "setPositionType",
          "setAutoRemoveOnFinish", "setBlendAdditive", "setTotalParticles", "setTexture", "setBlendFunc"}) {
        EXPECT_NE(system.find(std::string(" ") + wanted + " "), std::string::npos) << wanted;
    }
    // This is an exact match, so a function added to or dropped from the quad system fails here.
    // The expected names must stay in alphabetical order.
    EXPECT_EQ(functionsOf(classes["kt.ParticleSystemQuad"]),
              "create createWithTotalParticles listenRendererRecreated setDisplayFrame setTextureWithRect");
    const std::string batch = " " + functionsOf(classes["kt.ParticleBatchNode"]) + " ";
    for (const char* wanted : {"create", "createWithTexture", "insertChild", "removeChildAtIndex", "disableParticle"})
        EXPECT_NE(batch.find(std::string(" ") + wanted + " "), std::string::npos) << wanted;
}

} // namespace
