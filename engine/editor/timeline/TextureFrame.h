/*
 * Declares the key frame that names an image for a sprite. It has no onApply, since an image is
 * switched on entry and not tweened.
 */
#pragma once

#include <string>

#include "editor/timeline/Frame.h"

namespace kite {
class Sprite;
}

namespace studio::timeline {

class TextureFrame : public Frame
{
public:
    static TextureFrame* create();

    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }
    void setNode(kite::Node* node) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    TextureFrame() = default;

    std::string _textureName;
    // Not retained here; it is only as current as the last setNode call.
    kite::Sprite* _sprite = nullptr; // the node when it is a sprite
};

} // namespace studio::timeline
