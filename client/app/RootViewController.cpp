/*
 * Derives its orientation answers from the one landscape flag and passes the view's frame size on
 * to the application after a rotation.
 */
#include "app/RootViewController.h"

#include <utility>

#include "platform/Application.h"
#include "platform/GLView.h"
#include "runtime/Director.h"

using namespace kite;

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    if (_landscape)
        return orientation == kLandscapeRight || orientation == kLandscapeLeft;
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

void RootViewController::didRotateFromInterfaceOrientation(int fromOrientation)
{
    (void)fromOrientation;
    Director* director = Director::getInstance();
    // A rotation can arrive before the director or its view exists; there is then no size to
    // report.
    GLView* view = director ? director->getOpenGLView() : nullptr;
    Application* application = Application::getInstance();
    if (!view || !application)
        return;
    const Size size = view->getFrameSize();
    application->applicationScreenSizeChanged(static_cast<int>(size.width), static_cast<int>(size.height));
}

void RootViewController::orientWindowSize(int& width, int& height) const
{
    // Swaps only when the sides disagree with the flag: in landscape 640 by 960 becomes 960 by
    // 640, while a square stays as it is.
    if (_landscape ? width < height : height < width)
        std::swap(width, height);
}
