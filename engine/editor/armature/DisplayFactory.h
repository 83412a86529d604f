#pragma once

#include <string>

namespace kite {
class Node;
class ParticleSystem;
} // namespace kite

namespace studio {

class Bone;
class DecorativeDisplay;
class DisplayData;
class Skin;

// Makes display nodes from display data and places the shown display every frame.
class DisplayFactory
{
public:
    // A display of the data's kind with a copy of the data; other kinds do nothing.
    static void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    // The node of the entry's data.
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    // dirty: the bone or its armature moved since the last frame.
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    static void addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    // The texture record's pivot and contours for the skin.
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                  Skin* skin);

    static void addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);

    static void addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    // Follows the bone's position and scale, not its rotation.
    static void updateParticleDisplay(Bone* bone, kite::Node* node, float dt);
};

} // namespace studio
