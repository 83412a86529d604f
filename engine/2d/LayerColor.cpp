/*
 * Draws a rectangle with a colour at each of its four corners. The init variants end in the
 * three-argument initWithColor, which sets colour, blending, size and shader. Size changes land in
 * _squareVertices and colour changes in _squareColors. On each draw the vertices are transformed
 * on the CPU into _noMVPVertices and a command is queued, and onDraw passes the transformed
 * vertices and the colours to GL when that command runs.
 */
#include "2d/LayerColor.h"

#include <cstdio>
#include <new>

#include "runtime/Director.h"
#include "math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kite {

LayerColor* LayerColor::create()
{
    return ktCreate(new (std::nothrow) LayerColor(), [&](LayerColor* layer) { return layer->init(); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    return ktCreate(new (std::nothrow) LayerColor(),
                    [&](LayerColor* layer) { layer->initWithColor(color, width, height); });
}

LayerColor* LayerColor::create(const Color4B& color)
{
    return ktCreate(new (std::nothrow) LayerColor(), [&](LayerColor* layer) { layer->initWithColor(color); });
}

bool LayerColor::init()
{
    const Size s = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size s = Director::getInstance()->getWinSize();
    return initWithColor(color, s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    setContentSize(Director::getInstance()->getWinSize());
    // Replaces the field's premultiplied default, which fits updateColor: it writes r, g and b
    // without multiplying them by alpha. A blend function set before init is lost here.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // The displayed values are set along with the node's own because updateColor, called below,
    // reads the displayed ones.
    _displayedColor.r = _color.r = color.r;
    _displayedColor.g = _color.g = color.g;
    _displayedColor.b = _color.b = color.b;
    _displayedOpacity = _opacity = color.a;
    for (Vec2& corner : _squareVertices)
        corner = Vec2::ZERO;
    // The call is virtual, so in a subclass it runs the override; the fields that override reads
    // must be filled before this init is called.
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP"));
    return true;
}

void LayerColor::setContentSize(const Size& size)
{
    // Corners run (0,0), (w,0), (0,h), (w,h), the order the triangle strip in onDraw relies on.
    // The coordinates not written here stay at the zero that init gave them.
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(float w, float h)
{
    setContentSize(Size(w, h));
}

void LayerColor::changeWidth(float w)
{
    setContentSize(Size(w, _contentSize.height));
}

void LayerColor::changeHeight(float h)
{
    setContentSize(Size(_contentSize.width, h));
}

void LayerColor::updateColor()
{
    for (Color4F& corner : _squareColors) {
        corner.r = _displayedColor.r / 255.0f;
        corner.g = _displayedColor.g / 255.0f;
        corner.b = _displayedColor.b / 255.0f;
        corner.a = _displayedOpacity / 255.0f;
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _customCommand.init(_globalZOrder, transform, flags);
    const Mat4 copy = transform;
    // The matrix is captured by value because the reference may be gone when the command runs. The
    // layer itself is captured as a bare pointer, so it must outlive the queued command.
    _customCommand.func = [this, copy, flags]() { onDraw(copy, flags); };
    renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 out(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1);
        _modelView.transformVector(&out);
        // Dividing by w brings the point back to plain x, y, z if the matrix holds a perspective
        // part.
        _noMVPVertices[i] = Vec3(out.x / out.w, out.y / out.w, out.z / out.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t flags)
{
    (void)flags;
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::setMemoryAttribs({
        {GLProgram::VERTEX_ATTRIB_POSITION, 3, GL::AttribType::FLOAT, false, 0, _noMVPVertices},
        {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL::AttribType::FLOAT, false, 0, _squareColors},
    });
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Corners 0, 1, 2 and then 1, 2, 3 form the two triangles that cover the rectangle.
    GL::drawArrays(GL::DrawMode::TRIANGLE_STRIP, 0, 4);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

std::string LayerColor::getDescription() const
{
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "<LayerColor | Tag = %d>", _tag);
    return buffer;
}

} // namespace kite
