#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <string>

#include "2d/Scene.h"
#include "runtime/Director.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"

namespace {

// 200 nine-sliced image views in 20 clipping layouts nested one in the next, ten views in each, on
// the headless 960 x 640 view. Each layout is 20 points smaller on every side than its parent and
// its views overlap its edges, so every level clips. A frame is the director's whole loop plus
// glFinish. Counters: ms per frame and the renderer's draw calls in a frame.
void nineSliceViews(benchmark::State& state, kite::ui::Layout::ClippingType clipping)
{
    constexpr int kLevels = 20;
    constexpr int kViewsPerLevel = 10;
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    const std::string picture = std::string(KITE_TEST_FIXTURES) + "/ui/nine.png";
    kite::Scene* scene = kite::Scene::create();
    kite::Node* parent = scene;
    kite::Size size(940, 620);
    for (int level = 0; level < kLevels; ++level) {
        kite::ui::Layout* layout = kite::ui::Layout::create();
        layout->setContentSize(size);
        layout->setPosition(kite::Vec2(level == 0 ? 10.f : 20.f, level == 0 ? 10.f : 12.f));
        layout->setClippingEnabled(true);
        layout->setClippingType(clipping);
        for (int i = 0; i < kViewsPerLevel; ++i) {
            kite::ui::ImageView* view = kite::ui::ImageView::create(picture);
            view->setScale9Enabled(true);
            view->setCapInsets(kite::Rect(10, 10, 10, 10));
            view->setContentSize(kite::Size(120, 60));
            view->setPosition(kite::Vec2(static_cast<float>(i) * size.width / (kViewsPerLevel - 1),
                                         static_cast<float>(i % 3) * 40.f));
            layout->addChild(view);
        }
        parent->addChild(layout);
        parent = layout;
        size = kite::Size(size.width - 40.f, size.height - 24.f);
    }
    director->runWithScene(scene);
    director->mainLoop();
    director->mainLoop();

    measureFramesAndShutDown(state, director);
}

void BM_NineSliceViewsInStencilLayouts(benchmark::State& state)
{
    nineSliceViews(state, kite::ui::Layout::ClippingType::STENCIL);
}
BENCHMARK(BM_NineSliceViewsInStencilLayouts)->Unit(benchmark::kMillisecond);

void BM_NineSliceViewsInScissorLayouts(benchmark::State& state)
{
    nineSliceViews(state, kite::ui::Layout::ClippingType::SCISSOR);
}
BENCHMARK(BM_NineSliceViewsInScissorLayouts)->Unit(benchmark::kMillisecond);

} // namespace
