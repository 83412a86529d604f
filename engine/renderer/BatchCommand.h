#pragma once

#include <cstdint>

#include "base/Types.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace kite {

class GLProgram;
class TextureAtlas;

// Draws a whole texture atlas with one call, with its own program, blend and transform.
class BatchCommand : public RenderCommand
{
public:
    BatchCommand();
    ~BatchCommand() override = default;

    // The atlas and the program are not retained; they must live until the frame is drawn.
    void init(float globalOrder, GLProgram* shader, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);
    void execute();

    uint32_t getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader; }
    const BlendFunc& getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

protected:
    uint32_t _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

} // namespace kite
