#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/VBox.h"

namespace {

constexpr int kWidgets = 500;

// A running VBox of 500 widgets 100 × 20 with a margin each; with percentSized, every widget's
// width is half the box's, so a resize also re-sizes each of them before the layout places them.
kite::ui::VBox* makeBox(kite::Scene* scene, bool percentSized)
{
    kite::ui::VBox* box = kite::ui::VBox::create(kite::Size(400, 12000));
    for (int i = 0; i < kWidgets; ++i) {
        kite::ui::Widget* widget = kite::ui::Widget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(kite::Size(100, 20));
        if (percentSized) {
            widget->setSizeType(kite::ui::Widget::SizeType::PERCENT);
            widget->setSizePercent(kite::Vec2(0.5f, 20.f / 12000.f));
        }
        auto* parameter = kite::ui::LinearLayoutParameter::create();
        parameter->setMargin(kite::ui::Margin(2, 2, 2, 2));
        parameter->setGravity(i % 2 ? kite::ui::LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL
                                    : kite::ui::LinearLayoutParameter::LinearGravity::RIGHT);
        widget->setLayoutParameter(parameter);
        box->addChild(widget);
    }
    scene->addChild(box);
    box->forceDoLayout();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    return box;
}

// One resize of the box and the layout pass it causes (the one the next frame's visit would run).
void BM_VBoxRelayoutOnResize(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Scene* scene = kite::Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    kite::ui::VBox* box = makeBox(scene, state.range(0) != 0);
    float width = 400.f;
    for (auto _ : state) {
        width = width == 400.f ? 480.f : 400.f;
        box->setContentSize(kite::Size(width, 12000));
        box->doLayout();
    }
    state.SetItemsProcessed(state.iterations() * kWidgets);
    state.SetLabel(state.range(0) ? "items: widgets, percent-sized" : "items: widgets, fixed size");
    kite::shutdownEngine();
}
BENCHMARK(BM_VBoxRelayoutOnResize)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
