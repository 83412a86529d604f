#include "renderer/Renderer.h"

#include <GLES2/gl2.h>

#include "base/Types.h"

namespace kite {

Renderer::Renderer() : _clearColor{0.f, 0.f, 0.f, 1.f} {}

Renderer::~Renderer() = default;

void Renderer::initGLView()
{
    _glViewAssigned = true;
}

void Renderer::clear()
{
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor[0], _clearColor[1], _clearColor[2], _clearColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

void Renderer::render() {}

void Renderer::setClearColor(const Color4F& clearColor)
{
    _clearColor[0] = clearColor.r;
    _clearColor[1] = clearColor.g;
    _clearColor[2] = clearColor.b;
    _clearColor[3] = clearColor.a;
}

void Renderer::setDepthTest(bool enable)
{
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

} // namespace kite
