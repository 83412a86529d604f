#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FrameTimes.h"
#include "base/Types.h"
#include "platform/linux/GLSurface.h"

// The ceiling for the sprite scene: the same quads as the engine's sprite frame benchmarks (10,000 of one
// 32 x 32 texture on 960 x 640, blended), drawn the plainest way GL ES 2.0 allows: one vertex buffer, one
// index buffer, one program, one draw call per frame. Nothing of the engine runs but its surface, so the
// engine's frame rate divided by this one is what the engine costs. range(0): 0 draws the uploaded quads
// again, 1 moves every quad on the CPU and uploads them all each frame. range(1): 0 headless, 1 in a window
// (needs a display: run under xvfb-run with SDL_VIDEODRIVER=x11).

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kQuads = 10000;
constexpr int kSide = 32;

const char kVertexShader[] = R"(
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

const char kFragmentShader[] = R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

// The quad at i, centred where EngineFrameBench.cpp puts sprite i, moved dx to the right.
void writeQuad(kite::V3F_C4B_T2F* v, int i, float dx)
{
    const float x = static_cast<float>(16 + i * 7919 % 928) - kSide / 2.0f + dx;
    const float y = static_cast<float>(16 + i * 104729 % 608) - kSide / 2.0f;
    const kite::Color4B white(255, 255, 255, 255);
    // Corners in the order the engine's quads keep them: top left, bottom left, top right, bottom right.
    v[0] = {kite::Vec3(x, y + kSide, 0), white, kite::Tex2F(0, 0)};
    v[1] = {kite::Vec3(x, y, 0), white, kite::Tex2F(0, 1)};
    v[2] = {kite::Vec3(x + kSide, y + kSide, 0), white, kite::Tex2F(1, 0)};
    v[3] = {kite::Vec3(x + kSide, y, 0), white, kite::Tex2F(1, 1)};
}

void BM_CeilingQuads(benchmark::State& state)
{
    const bool reupload = state.range(0) != 0;
    const bool windowed = state.range(1) != 0;
    state.SetLabel(std::string(windowed ? "window" : "headless") + (reupload ? ", moved and uploaded" : ", static"));
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run with SDL_VIDEODRIVER=x11)");
        return;
    }
    kite::GLSurface surface;
    if (!surface.create(kWidth, kHeight, !windowed)) {
        state.SkipWithError(surface.getLastError().c_str());
        return;
    }

    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    glUseProgram(program);
    const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

    std::vector<unsigned char> pixels(kSide * kSide * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned char shade = static_cast<unsigned char>(i / 4 % kSide * 8);
        pixels[i] = shade;
        pixels[i + 1] = 200;
        pixels[i + 2] = 100;
        pixels[i + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    std::vector<kite::V3F_C4B_T2F> vertices(kQuads * 4);
    std::vector<unsigned short> indices(kQuads * 6);
    for (int i = 0; i < kQuads; ++i) {
        writeQuad(&vertices[i * 4], i, 0);
        const auto first = static_cast<unsigned short>(i * 4 % 65536);
        const unsigned short six[6] = {first,
                                       static_cast<unsigned short>(first + 1),
                                       static_cast<unsigned short>(first + 2),
                                       static_cast<unsigned short>(first + 3),
                                       static_cast<unsigned short>(first + 2),
                                       static_cast<unsigned short>(first + 1)};
        std::memcpy(&indices[i * 6], six, sizeof six);
    }
    const auto vertexBytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(kite::V3F_C4B_T2F));
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned short)),
                 indices.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = sizeof(kite::V3F_C4B_T2F);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glViewport(0, 0, kWidth, kHeight);

    auto frame = [&](int step) {
        if (reupload) {
            const float dx = static_cast<float>(step % 10);
            for (int i = 0; i < kQuads; ++i)
                writeQuad(&vertices[i * 4], i, dx);
            glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, vertices.data());
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        // A window presents (and waits as its swap does); headless, the frame is done when GL is.
        if (windowed)
            surface.swapBuffers();
        else
            glFinish();
    };
    // Untimed: the driver builds its shader variants on first use.
    frame(0);
    FrameTimes times;
    int step = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        frame(++step);
        times.add(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    times.report(state);
    state.SetItemsProcessed(state.iterations() * kQuads);

    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    surface.destroy();
}
BENCHMARK(BM_CeilingQuads)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"moved", "window"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
