#pragma once

#include "2d/BlendProtocol.h"

namespace kite {

class Texture2D;

// Nodes that show a texture.
class TextureProtocol : public BlendProtocol
{
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace kite
