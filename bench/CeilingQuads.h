#pragma once

#include <GLES2/gl2.h>

#include <cstring>
#include <vector>

#include "base/Types.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "runtime/DefaultProjection.h"

// The sprite scene of the frame benchmarks and its ceiling: 10,000 sprites of one 32 x 32 texture spread
// over 960 x 640, and the same quads drawn the plainest way GL ES 2.0 allows (one vertex buffer, one index
// buffer, one program, one draw call per frame). The ceiling sets up GL as the engine's sprite frame does
// (the director's default 3D projection, non-premultiplied alpha blending, linear filtering, clear colour
// and depth), so both give the same pixels and the engine's frame rate divided by the ceiling's is what the
// engine costs. Header only: the benchmarks draw it and a test compares its pixels with the engine's.

namespace kite::bench {

constexpr int kSceneWidth = 960;
constexpr int kSceneHeight = 640;
constexpr int kSceneSprites = 10000;
constexpr int kSceneSide = 32;

// Where sprite i of the scene is centred, spread over the whole frame.
inline Vec2 sceneSpritePosition(int i)
{
    return Vec2(static_cast<float>(16 + i * 7919 % 928), static_cast<float>(16 + i * 104729 % 608));
}

// The sprites' texture: RGBA, top row first, opaque.
inline std::vector<unsigned char> sceneTexturePixels()
{
    std::vector<unsigned char> pixels(kSceneSide * kSceneSide * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<unsigned char>(i / 4 % kSceneSide * 8);
        pixels[i + 1] = 200;
        pixels[i + 2] = 100;
        pixels[i + 3] = 255;
    }
    return pixels;
}

// The director's default projection (3D: a 60 degree perspective looking at the frame from zeye).
inline Mat4 sceneProjection()
{
    return defaultPerspectiveProjection(static_cast<float>(kSceneWidth), static_cast<float>(kSceneHeight));
}

class CeilingQuads
{
public:
    CeilingQuads() = default;
    CeilingQuads(const CeilingQuads&) = delete;
    CeilingQuads& operator=(const CeilingQuads&) = delete;
    ~CeilingQuads()
    {
        if (_program == 0)
            return;
        glDeleteBuffers(2, _buffers);
        glDeleteTextures(1, &_texture);
        glDeleteProgram(_program);
    }

    // Needs a current context whose frame is kSceneWidth x kSceneHeight; false when the program does not
    // build.
    bool init()
    {
        const GLuint vertexShader = compile(GL_VERTEX_SHADER, kVertexShader);
        const GLuint fragmentShader = compile(GL_FRAGMENT_SHADER, kFragmentShader);
        _program = glCreateProgram();
        glAttachShader(_program, vertexShader);
        glAttachShader(_program, fragmentShader);
        glBindAttribLocation(_program, 0, "a_position");
        glBindAttribLocation(_program, 1, "a_color");
        glBindAttribLocation(_program, 2, "a_texCoord");
        glLinkProgram(_program);
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        GLint linked = 0;
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
        if (!linked)
            return false;
        glUseProgram(_program);
        glUniformMatrix4fv(glGetUniformLocation(_program, "u_projection"), 1, GL_FALSE, sceneProjection().m);
        glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);

        const std::vector<unsigned char> pixels = sceneTexturePixels();
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSceneSide, kSceneSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

        _vertices.resize(kSceneSprites * 4);
        std::vector<unsigned short> indices(kSceneSprites * 6);
        for (int i = 0; i < kSceneSprites; ++i) {
            writeQuad(&_vertices[i * 4], i, 0);
            const auto first = static_cast<unsigned short>(i * 4);
            const unsigned short six[6] = {first,
                                           static_cast<unsigned short>(first + 1),
                                           static_cast<unsigned short>(first + 2),
                                           static_cast<unsigned short>(first + 3),
                                           static_cast<unsigned short>(first + 2),
                                           static_cast<unsigned short>(first + 1)};
            std::memcpy(&indices[i * 6], six, sizeof six);
        }
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes(), _vertices.data(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned short)),
                     indices.data(), GL_STATIC_DRAW);
        constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        // The texture is not premultiplied, so sprites blend with the source alpha as the engine's do.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 0);
        glViewport(0, 0, kSceneWidth, kSceneHeight);
        return true;
    }

    // Clears and draws one frame. With moved, every quad is placed dx to the right of its sprite's place
    // and all of them are uploaded again, as when every sprite moves; without, the uploaded quads are drawn.
    void draw(bool moved, float dx)
    {
        if (moved) {
            for (int i = 0; i < kSceneSprites; ++i)
                writeQuad(&_vertices[i * 4], i, dx);
            glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes(), _vertices.data());
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, kSceneSprites * 6, GL_UNSIGNED_SHORT, nullptr);
    }

private:
    static constexpr const char* kVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_projection;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

    static constexpr const char* kFragmentShader = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

    static GLuint compile(GLenum type, const char* source)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    // Corners in the order the engine's quads keep them: top left, bottom left, top right, bottom right.
    static void writeQuad(V3F_C4B_T2F* v, int i, float dx)
    {
        const Vec2 centre = sceneSpritePosition(i);
        const float x = centre.x - kSceneSide / 2.0f + dx;
        const float y = centre.y - kSceneSide / 2.0f;
        const Color4B white(255, 255, 255, 255);
        v[0] = {Vec3(x, y + kSceneSide, 0), white, Tex2F(0, 0)};
        v[1] = {Vec3(x, y, 0), white, Tex2F(0, 1)};
        v[2] = {Vec3(x + kSceneSide, y + kSceneSide, 0), white, Tex2F(1, 0)};
        v[3] = {Vec3(x + kSceneSide, y, 0), white, Tex2F(1, 1)};
    }

    GLsizeiptr vertexBytes() const { return static_cast<GLsizeiptr>(_vertices.size() * sizeof(V3F_C4B_T2F)); }

    GLuint _program = 0;
    GLuint _texture = 0;
    GLuint _buffers[2] = {0, 0};
    std::vector<V3F_C4B_T2F> _vertices;
};

} // namespace kite::bench
