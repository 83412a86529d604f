/*
 * Holds the GLSL sources of the 2D, label, lit, particle, skybox and terrain programs as string
 * constants. Vertex and fragment texts are separate, so one vertex source can serve several
 * fragment sources; a pair is tied together only by the names and types of its varyings, which
 * must be changed on both sides at once. Matrices and textures such as KT_MVPMatrix and
 * KT_Texture0 are used without a declaration, so text that declares them has to stand in front of
 * each source. The skinning and light function texts have no main and go before the sources that
 * call them. A mistake in a string surfaces when GL compiles or links it, not in the C++ build.
 */
#include "renderer/Shaders.h"

namespace kite {

// ---- 2D ----------------------------------------------------------------------------------------------

// Model-view-projection; passes colour and texture coordinate. Shared by the textured, alpha-test, A8
// and label programs.
const char* const ktPositionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The texel is multiplied by the vertex colour, so white, opaque vertices show the texture as it
// is. All four channels take part: with a premultiplied texture, the vertex colour must be
// premultiplied too, or fading lowers alpha without dimming the colour.
const char* const ktPositionTextureColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(KT_Texture0, v_texCoord);
}
)";

// Positions already in view space: the projection alone.
const char* const ktPositionTextureColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The test reads the texture's alpha before the vertex colour is applied, so fading a node does
// not change its cut-out shape. The limit itself is discarded: with KT_alpha_value at 0.5, a texel
// of 0.5 goes and one of 0.51 stays. A discarded fragment writes no depth or stencil either, which
// blending to nothing would not achieve.
const char* const ktPositionTextureColorAlphaTest_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float KT_alpha_value;

void main()
{
    vec4 texColor = texture2D(KT_Texture0, v_texCoord);
    if (texColor.a <= KT_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Takes no texture coordinate, so it pairs with fragment sources that read the colour alone. GL
// fills the components an array does not supply with z = 0 and w = 1, so two-float positions work
// with the vec4 attribute.
const char* const ktPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Writes the colour interpolated between the vertices. It reads v_fragmentColor and nothing else,
// so it also links with the point-size vertex source below.
const char* const ktPositionColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Carries the point size in the first texture coordinate, which lets points of different sizes
// share one draw call. The value is in pixels and is not scaled by the matrix, so zooming the
// scene moves the points without enlarging them. The second coordinate is ignored.
const char* const ktPositionColorTexAsPointsize_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Has no colour attribute and writes no v_fragmentColor. A fragment source that reads that varying
// will not link with it; the two that follow read only v_texCoord.
const char* const ktPositionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The texel goes out unchanged, so a node's tint or opacity has no effect unless it is already in
// the texture or in the blend state.
const char* const ktPositionTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texCoord);
}
)";

// One colour tints the whole draw, so nodes of different colours need separate draw calls. GL sets
// uniforms to zero at link time: until u_color is set, the result is transparent black.
const char* const ktPositionTexture_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texCoord) * u_color;
}
)";

// For textures whose alpha holds coverage. The colour comes from the vertices alone, because an
// alpha-only texture samples as black and multiplying by it would blacken the result. Coverage
// scales only alpha: vertex alpha 0.8 with coverage 0.5 gives 0.4 and leaves rgb as it was, which
// is not premultiplied output.
const char* const ktPositionTextureA8Color_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(KT_Texture0, v_texCoord).a);
}
)";

// The colour is copied into a varying, so the fragment stage needs no uniform of its own; being
// equal at every vertex, it stays constant across the primitive. u_pointSize matters only when
// points are drawn, and must then be set, since it starts at zero.
const char* const ktPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Reads the uniform colour through v_fragmentColor, so u_color must be set on the program even
// though it is not named here.
const char* const ktPosition_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The texture coordinate places the fragment relative to the unit circle: a filled disc.
const char* const ktPositionLengthTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = KT_MVPMatrix * a_position;
}
)";

// step answers 1 while the length is at most 1, so the rim itself is drawn: length 1.0 gives 1,
// length 1.01 gives 0. Outside the disc the fragment becomes transparent black but is not
// discarded, so it still writes depth if depth writing is on. The colour arrives premultiplied
// from the vertex source, (1, 0, 0, 0.5) as (0.5, 0, 0, 0.5), and needs a matching blend function.
// The varyings are v_color and v_texcoord, spelt differently from the other 2D sources, so the two
// are not interchangeable with those.
const char* const ktPositionLengthTextureColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The texture's alpha is a distance, with the glyph edge at 0.5. smoothstep turns a narrow band
// around it into a soft edge: 0.46 and below give 0, 0.48 gives about 0.16, 0.5 gives 0.5, and
// 0.54 and above give 1. A wider band blurs the glyph, a narrower one makes it jagged.
const char* const ktLabelDistanceFieldNormal_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float distance = texture2D(KT_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, distance) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// The glyph edge is computed as in the normal distance-field source, and the glow reaches further
// out. Its strength mu starts where the square root of the distance passes 0.5, that is, at a
// distance of 0.25. At 0.36 the root is 0.6, mu is about 0.10 and alpha is 0, so only a faint
// effect colour shows. At 0.54 alpha is 1 and the pure text colour shows; max keeps it opaque
// there, since mu is still below 1.
const char* const ktLabelDistanceFieldGlow_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float distance = texture2D(KT_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, distance);
    float mu = smoothstep(0.5, 1.0, sqrt(distance));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// The weights add up to 1, so white stays white and a grey texel keeps its value, while pure green
// becomes 0.7152. The texel's alpha is kept. mediump is asked for here because the weighted sum
// loses visible steps at lowp.
const char* const ktPositionGrayScale_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float luminance = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(luminance, luminance, luminance, c.a);
}
)";

// The texture supplies coverage in alpha only, and the text colour supplies rgb. The three alphas
// multiply: node 0.8, text 0.5 and full coverage give 0.4.
const char* const ktLabelNormal_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(KT_Texture0, v_texCoord).a);
}
)";

// Glyph coverage in alpha, outline coverage in red.
const char* const ktLabelOutline_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(KT_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha == 0.0)
        discard;
    vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
}
)";

// ---- 3D ----------------------------------------------------------------------------------------------

const char* const kt3DPosition_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Unlit and untextured: every fragment gets u_color. The 3D fragment sources set no default float
// precision, so on GL ES the text in front of them must do it.
const char* const kt3DColor_frag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Samples with the coordinate whose v the vertex source has flipped: a model's 0.25 arrives here
// as 0.75. Flipping it again here would turn the texture upside down.
const char* const kt3DColorTexture_frag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, TextureCoordOut) * u_color;
}
)";

// Three rows of an affine matrix per joint. The first weight always counts; the later ones only
// while each is above zero.
const char* const kt3DSkinning_functions = R"(
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

vec4 palette1;
vec4 palette2;
vec4 palette3;

void addJoint(float weight, float jointIndex)
{
    int row = int(jointIndex) * 3;
    palette1 += u_matrixPalette[row] * weight;
    palette2 += u_matrixPalette[row + 1] * weight;
    palette3 += u_matrixPalette[row + 2] * weight;
}

void computePalette()
{
    palette1 = vec4(0.0);
    palette2 = vec4(0.0);
    palette3 = vec4(0.0);
    addJoint(a_blendWeight[0], a_blendIndex[0]);
    if (a_blendWeight[1] > 0.0) {
        addJoint(a_blendWeight[1], a_blendIndex[1]);
        if (a_blendWeight[2] > 0.0) {
            addJoint(a_blendWeight[2], a_blendIndex[2]);
            if (a_blendWeight[3] > 0.0)
                addJoint(a_blendWeight[3], a_blendIndex[3]);
        }
    }
}

vec4 skin(vec4 v)
{
    return vec4(dot(v, palette1), dot(v, palette2), dot(v, palette3), v.w);
}
)";

// Needs kt3DSkinning_functions in front. computePalette must run before skin, which reads the
// blended rows it leaves in globals. The position gets w = 1 so that the fourth component of each
// row, the joint's translation, takes effect.
const char* const kt3DSkinPosition_vert = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    computePalette();
    gl_Position = KT_MVPMatrix * skin(vec4(a_position, 1.0));
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Lighting: the counts come from the light preamble put in front of these sources.
const char* const kt3DLight_vert_functions = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
varying vec3 v_normal;
#endif

attribute vec2 a_texCoord;
varying vec2 TextureCoordOut;

void lightVertex(vec4 position, vec3 normal)
{
    vec4 ePosition = KT_MVMatrix * position;
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - ePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
    v_normal = KT_NormalMatrix * normal;
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = KT_PMatrix * ePosition;
}
)";

// Needs kt3DLight_vert_functions in front, which also declares a_texCoord and its varying;
// declaring them again here would not compile. lightVertex writes gl_Position, so nothing else is
// left for main.
const char* const kt3DPositionNormal_vert = R"(
attribute vec4 a_position;
attribute vec3 a_normal;

void main()
{
    lightVertex(a_position, a_normal);
}
)";

// Needs both the skinning and the light vertex functions in front. The normal is skinned with w =
// 0, so joint translations drop out and only rotation and scale act on it. Blending can change its
// length, which litColor corrects by normalising per fragment.
const char* const kt3DSkinPositionNormal_vert = R"(
attribute vec3 a_position;
attribute vec3 a_normal;

void main()
{
    computePalette();
    vec4 position = skin(vec4(a_position, 1.0));
    vec3 normal = skin(vec4(a_normal, 0.0)).xyz;
    lightVertex(position, normal);
}
)";

// Starts from the ambient colour and adds each light's share to rgb; alpha stays 1, so u_color
// alone decides opacity. Normals and light vectors come from the model-view transform, so light
// positions and directions must be given in view space. Attenuation is 1 minus the squared
// distance over range: at distance 5 with range 10 it is 0.75, and from 10 on it is 0. For a spot,
// the outer cosine must be below the inner one, as smoothstep is undefined otherwise: outer 0.8,
// inner 0.9 and an angle cosine of 0.85 give half strength.
const char* const kt3DLight_frag_functions = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
#define KT_HAS_LIGHTS 1
varying vec3 v_normal;
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;

#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif

vec3 diffuse(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;
}

vec4 litColor()
{
    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);
#ifdef KT_HAS_LIGHTS
    vec3 normal = normalize(v_normal);
#endif
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);
        combined.rgb += diffuse(normal, -direction, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 scaled = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        combined.rgb += diffuse(normal, normalize(v_vertexToPointLightDirection[i]), u_PointLightSourceColor[i],
                                attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 scaled = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        float angleCos = dot(spotDirection, -toLight);
        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], angleCos);
        attenuation = clamp(attenuation, 0.0, 1.0);
        combined.rgb += diffuse(normal, toLight, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return combined;
}
)";

// Follows kt3DLight_frag_functions, which declares u_color and defines KT_HAS_LIGHTS when a light
// count is above zero. With all counts at zero litColor is not called, so the ambient colour is
// left out as well and u_color shows at full strength.
const char* const kt3DColorNormal_frag = R"(
void main()
{
#ifdef KT_HAS_LIGHTS
    gl_FragColor = u_color * litColor();
#else
    gl_FragColor = u_color;
#endif
}
)";

// The same choice as in the untextured source, with the texel multiplied in. The sum from litColor
// is not clamped, so several lights can push the product past 1, where a normal framebuffer cuts
// it off.
const char* const kt3DColorNormalTexture_frag = R"(
void main()
{
#ifdef KT_HAS_LIGHTS
    gl_FragColor = texture2D(KT_Texture0, TextureCoordOut) * u_color * litColor();
#else
    gl_FragColor = texture2D(KT_Texture0, TextureCoordOut) * u_color;
#endif
}
)";

// Particles: positions already in view space.
const char* const kt3DParticle_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;
varying vec4 ColorOut;

void main()
{
    ColorOut = a_color;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = KT_PMatrix * a_position;
}
)";

// Three colours multiply: the texel, the particle's own colour and u_color for the whole system. A
// zero alpha in one of them hides the particle under alpha blending.
const char* const kt3DParticleTexture_frag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;
#else
varying vec2 TextureCoordOut;
varying vec4 ColorOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// Samples no texture, so none has to be bound. The vertex source still writes TextureCoordOut; a
// varying that is written but not read here links without error.
const char* const kt3DParticleColor_frag = R"(
#ifdef GL_ES
varying mediump vec4 ColorOut;
#else
varying vec4 ColorOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// The vertex position doubles as the lookup direction, so the box must be centred on its own
// origin. KT_NormalMatrix carries no translation, so moving the box does not shift the picture.
// Depth is not forced to the far plane: the box must fit between the near and far planes, or parts
// of it are clipped.
const char* const kt3DSkybox_vert = R"(
attribute vec3 a_position;
varying vec3 v_reflect;

void main()
{
    v_reflect = normalize(KT_NormalMatrix * a_position);
    gl_Position = KT_MVPMatrix * vec4(a_position, 1.0);
}
)";

// A cube map lookup uses only the direction of v_reflect, so the interpolated vector need not be
// normalised again.
const char* const kt3DSkybox_frag = R"(
#ifdef GL_ES
varying mediump vec3 v_reflect;
#else
varying vec3 v_reflect;
#endif
uniform samplerCube u_Env;
uniform vec4 u_color;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// The normal is passed on untransformed, and the fragment source compares it with a fixed
// direction, so the shading turns with the terrain when its node is rotated. The texture
// coordinate goes through unscaled because the alpha map is sampled with it as it stands, while
// each detail layer multiplies it by its own u_detailSize: a size of 10 repeats that layer ten
// times across the map if its texture wraps.
const char* const kt3DTerrain_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
#else
varying vec2 v_texCoord;
varying vec3 v_normal;
#endif

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// Up to four detail textures mixed by the alpha map's red, green, blue and the remainder.
const char* const kt3DTerrain_frag = R"(
#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
#else
varying vec2 v_texCoord;
varying vec3 v_normal;
#endif
uniform int u_has_alpha;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform float u_detailSize[4];

void main()
{
    float lightFactor = dot(vec3(1.0, 1.0, 0.0), v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightFactor;
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r
                   + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g
                   + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b
                   + texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - (blend.r + blend.g + blend.b));
        gl_FragColor = color * lightFactor;
    }
}
)";

} // namespace kite
