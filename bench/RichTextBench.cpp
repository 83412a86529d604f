#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <string>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "ui/RichText.h"

namespace {

constexpr int kRuns = 40;
constexpr int kCharactersPerRun = 50;

// 2,000 characters of text in 40 runs of 50, each run followed by a 20 x 20 image, in a rich text
// 600 points wide that wraps them into lines. The runs alternate a TTF file and a system font.
kite::ui::RichText* makeRichText(kite::Scene* scene)
{
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string image = std::string(KITE_TEST_FIXTURES) + "/ui/ball-20x20.png";
    kite::ui::RichText* text = kite::ui::RichText::create();
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(kite::Size(600, 620));
    text->setAnchorPoint(kite::Vec2::ZERO);
    text->setPosition(kite::Vec2(10, 10));
    std::string run;
    for (int i = 0; i < kCharactersPerRun; ++i)
        run += static_cast<char>(i % 7 == 6 ? ' ' : 'a' + i % 26);
    for (int i = 0; i < kRuns; ++i) {
        text->pushBackElement(
            kite::ui::RichElementText::create(i, kite::Color3B::WHITE, 255, run, i % 2 ? ttf : "DejaVu Sans", 16.f));
        text->pushBackElement(kite::ui::RichElementImage::create(i, kite::Color3B::WHITE, 255, image));
    }
    scene->addChild(text);
    return text;
}

// One rebuild of the whole layout, as a change of elements causes before the next draw.
void BM_RichTextRelayout2000Characters(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Scene* scene = kite::Scene::create();
    director->runWithScene(scene);
    kite::ui::RichText* text = makeRichText(scene);
    director->mainLoop();
    kite::ui::RichElement* last = nullptr;
    for (auto _ : state) {
        // Removing and adding the same element marks the layout dirty and leaves it as it was.
        last = kite::ui::RichElementImage::create(0, kite::Color3B::WHITE, 255,
                                                  std::string(KITE_TEST_FIXTURES) + "/ui/ball-20x20.png");
        text->pushBackElement(last);
        text->removeElement(last);
        text->formatText();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kCharactersPerRun);
    state.SetLabel("items: characters");
    kite::shutdownEngine();
}
BENCHMARK(BM_RichTextRelayout2000Characters)->Unit(benchmark::kMillisecond);

// A frame that draws the laid-out text without rebuilding it: the director's whole loop plus glFinish.
void BM_RichTextDraw2000Characters(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Scene* scene = kite::Scene::create();
    director->runWithScene(scene);
    makeRichText(scene);
    director->mainLoop();
    director->mainLoop();
    measureFramesAndShutDown(state, director);
}
BENCHMARK(BM_RichTextDraw2000Characters)->Unit(benchmark::kMillisecond);

} // namespace
