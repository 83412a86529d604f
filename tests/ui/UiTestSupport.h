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
    UiSceneFixture(const char* name, int width, int height) : HeadlessDirectorFixture(name, width, height) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
    }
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
};

} // namespace kite::test
