#pragma once

#include "support/HeadlessDirectorFixture.h"

#include "2d/Scene.h"
#include "ui/Widget.h"

namespace kite::test {

// A widget whose renderer has a fixed size, as an image widget's texture would give it.
class RendererSizedWidget : public ui::Widget
{
public:
    static RendererSizedWidget* create(const Size& rendererSize)
    {
        return ktCreate(new RendererSizedWidget(rendererSize), [](RendererSizedWidget* made) { return made->init(); });
    }
    Size getVirtualRendererSize() const override { return _rendererSize; }

protected:
    explicit RendererSizedWidget(const Size& rendererSize) : _rendererSize(rendererSize) {}
    Widget* createCloneInstance() override { return create(_rendererSize); }

    Size _rendererSize;
};

// A running scene in a headless view; widgets added to it enter at once.
class UiSceneFixture : public HeadlessDirectorFixture
{
protected:
    UiSceneFixture(const char* name, int width, int height)
        : HeadlessDirectorFixture(name, width, height), _viewHeight(height)
    {
    }

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
    }
    void TearDown() override
    {
        intptr_t ids[] = {0};
        float xs[] = {0};
        float ys[] = {0};
        view->handleTouchesCancel(1, ids, xs, ys);
        HeadlessDirectorFixture::TearDown();
    }
    // Touches in scene points (origin bottom left), sent through the view as the platform does.
    void send(void (GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y)
    {
        float xs[] = {x};
        float ys[] = {static_cast<float>(_viewHeight) - y};
        intptr_t ids[] = {0};
        (view->*phase)(1, ids, xs, ys);
    }
    void down(float x, float y) { send(&GLView::handleTouchesBegin, x, y); }
    void move(float x, float y) { send(&GLView::handleTouchesMove, x, y); }
    void up(float x, float y) { send(&GLView::handleTouchesEnd, x, y); }
    void cancel(float x, float y) { send(&GLView::handleTouchesCancel, x, y); }

    // A running plain widget of a fixed size, anchored at its corner, as a parent for percent children.
    ui::Widget* runningParent(const Size& size)
    {
        ui::Widget* parent = ui::Widget::create();
        parent->ignoreContentAdaptWithSize(false);
        parent->setAnchorPoint(Vec2::ZERO);
        parent->setContentSize(size);
        scene->addChild(parent);
        return parent;
    }

    Scene* scene = nullptr;

private:
    int _viewHeight;
};

} // namespace kite::test
