/*
 * Declares the GLSL source strings of the renderer's built-in shader programs as constant pointers
 * with external linkage, so that every file including this header refers to the same text. Nothing
 * is compiled or linked here. Most entries are whole shader sources, while a few are pieces meant
 * to be joined in front of others.
 */
#pragma once

namespace kite {

// Sources of the built-in programs, without the preamble that GLProgram puts in front of every shader.

extern const char* const ktPositionTextureColor_vert;
// The extern matters: a const pointer at namespace scope otherwise has internal linkage, and the
// definition would stay private to its own source file unless it repeats extern or sees this
// declaration.
extern const char* const ktPositionTextureColor_frag;
extern const char* const ktPositionTextureColor_noMVP_vert;
extern const char* const ktPositionTextureColorAlphaTest_frag;
extern const char* const ktPositionColor_vert;
extern const char* const ktPositionColor_frag;
extern const char* const ktPositionColorTexAsPointsize_vert;
extern const char* const ktPositionTexture_vert;
extern const char* const ktPositionTexture_frag;
extern const char* const ktPositionTexture_uColor_frag;
extern const char* const ktPositionTextureA8Color_frag;
extern const char* const ktPosition_uColor_vert;
extern const char* const ktPosition_uColor_frag;
extern const char* const ktPositionLengthTextureColor_vert;
extern const char* const ktPositionLengthTextureColor_frag;
extern const char* const ktLabelDistanceFieldNormal_frag;
extern const char* const ktLabelDistanceFieldGlow_frag;
extern const char* const ktPositionGrayScale_frag;
extern const char* const ktLabelNormal_frag;
extern const char* const ktLabelOutline_frag;

extern const char* const kt3DPosition_vert;
extern const char* const kt3DColor_frag;
extern const char* const kt3DColorTexture_frag;
// Pieces that the cache puts in front of the skinned and lit sources (after the light preamble).
extern const char* const kt3DSkinning_functions;
// GLSL wants a function declared before it is called, which is why such pieces go ahead of the
// source that uses them and not after it.
extern const char* const kt3DLight_vert_functions;
extern const char* const kt3DLight_frag_functions;
extern const char* const kt3DSkinPosition_vert;
extern const char* const kt3DPositionNormal_vert;
extern const char* const kt3DSkinPositionNormal_vert;
extern const char* const kt3DColorNormal_frag;
extern const char* const kt3DColorNormalTexture_frag;
extern const char* const kt3DParticle_vert;
extern const char* const kt3DParticleTexture_frag;
extern const char* const kt3DParticleColor_frag;
extern const char* const kt3DSkybox_vert;
extern const char* const kt3DSkybox_frag;
extern const char* const kt3DTerrain_vert;
extern const char* const kt3DTerrain_frag;

} // namespace kite
