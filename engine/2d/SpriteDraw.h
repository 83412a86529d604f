/*
 * Queues a sprite's single quad for drawing, unless the sprite is out of view. A batched sprite
 * takes its texture from the atlas and any other sprite from its own member.
 */
#pragma once

// Sprite's draw, inline for the two files that call it once per sprite and frame.

#include "2d/Sprite.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/Visibility.h"

namespace kite {

inline Texture2D* Sprite::shownTexture() const
{
    return _batchNode ? _textureAtlas->getTexture() : _texture;
}

__attribute__((always_inline)) inline void Sprite::queueQuadCommand(Renderer* renderer, const Mat4& transform,
                                                                    uint32_t flags)
{
    // Visibility is tested again just when the transform has changed; otherwise the result of the
    // last test stands, which saves the test for sprites that do not move.
    if (flags & TRANSFORM_CHANGED_FLAG)
        _insideBounds = ktCheckVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;
    const Texture2D* texture = shownTexture();
    _quadCommand.init(_globalZOrder, texture ? texture->getName() : 0, _glProgramState, _blendFunc, &_quad, 1,
                      transform, flags);
    renderer->addCommand(&_quadCommand);
}

} // namespace kite
