#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "platform/linux/freetype/TextRasterizer.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

using namespace kite;

namespace {

std::string fontFile(const char* family)
{
    setenv("FONTCONFIG_FILE", KITE_FONTS_CONF, 0);
    return TextRasterizer::getInstance()->resolveFontFile(family);
}

std::string boxesFont()
{
    return std::string(KITE_SOURCE_DIR) + "/tests/fixtures/fonts/boxes.fnt";
}

double nowNs()
{
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void stop(Director*)
{
    shutdownEngine();
}

// n letters of the alphabet in words of 7 and a space, on lines wrapped at 400 points.
std::string words(int n, const std::string& alphabet)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i % 8 == 7) ? ' ' : alphabet[static_cast<size_t>(i) % alphabet.size()];
    return text;
}

// n distinct ideographs from U+4E00 on.
std::string ideographs(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        const int code = 0x4E00 + i;
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

// The layout of a 10,000-letter label: conversion, kerning, the letter walk, wrapping at 400
// points and the quads, with every glyph already in the atlas. Counter: nanoseconds per letter.
void layout(benchmark::State& state, Label* label)
{
    const int letters = 10000;
    const std::string texts[2] = {words(letters, "ABCDEFGH"), words(letters, "HGFEDCBA")};
    label->setMaxLineWidth(400);
    label->setString(texts[1]);
    label->updateContent();
    int which = 0;
    double spent = 0;
    for (auto _ : state) {
        const double start = nowNs();
        label->setString(texts[which]);
        label->updateContent();
        spent += nowNs() - start;
        which ^= 1;
        benchmark::DoNotOptimize(label->getShownLetterCount());
    }
    state.counters["ns_per_letter"] = spent / static_cast<double>(state.iterations()) / letters;
    state.counters["lines"] = label->getStringNumLines();
}

void BM_LabelLayoutBMFont(benchmark::State& state)
{
    Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    Label* label = Label::createWithBMFont(boxesFont(), "");
    label->retain();
    layout(state, label);
    label->release();
    stop(director);
}
BENCHMARK(BM_LabelLayoutBMFont)->Unit(benchmark::kMillisecond);

void BM_LabelLayoutTrueType(benchmark::State& state)
{
    Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    Label* label = Label::createWithTTF("", fontFile("DejaVu Sans"), 20);
    label->retain();
    layout(state, label);
    label->release();
    stop(director);
}
BENCHMARK(BM_LabelLayoutTrueType)->Unit(benchmark::kMillisecond);

// The first display of 3,000 distinct ideographs: every glyph rasterised into a fresh atlas, the
// pages filled and uploaded, the letters laid out. Counter: microseconds per glyph.
void BM_LabelFirstShowOfIdeographs(benchmark::State& state)
{
    Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    const std::string font = fontFile("WenQuanYi Micro Hei");
    const std::string text = ideographs(3000);
    int pages = 0;
    double spent = 0;
    for (auto _ : state) {
        const double start = nowNs();
        Label* label = Label::createWithTTF(text, font, 24);
        label->getContentSize();
        spent += nowNs() - start;
        pages = label->getFontAtlas()->getPageCount();
        state.PauseTiming();
        PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["us_per_glyph"] = spent / static_cast<double>(state.iterations()) / 3000 / 1e3;
    state.counters["pages"] = pages;
    stop(director);
}
BENCHMARK(BM_LabelFirstShowOfIdeographs)->Unit(benchmark::kMillisecond);

// A frame of 200 labels whose text does not change (half TrueType, half bitmap font): nothing is
// laid out again, each label queues one command and draws its quads. Counters: microseconds per
// label and frame, draw calls per frame.
void BM_LabelUnchangedFrame(benchmark::State& state)
{
    Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    const std::string font = fontFile("DejaVu Sans");
    for (int i = 0; i < 200; ++i) {
        Label* label = (i % 2) ? Label::createWithTTF("Score " + std::to_string(i * 37), font, 18)
                               : Label::createWithBMFont(boxesFont(), "ABCDE FGH");
        label->setPosition(static_cast<float>(40 + (i % 10) * 90), static_cast<float>(20 + (i / 10) * 30));
        scene->addChild(label);
    }
    director->mainLoop();
    director->mainLoop();
    double spent = 0;
    for (auto _ : state) {
        const double start = nowNs();
        director->mainLoop();
        spent += nowNs() - start;
    }
    state.counters["frame_ms"] = spent / static_cast<double>(state.iterations()) / 1e6;
    state.counters["us_per_label"] = spent / static_cast<double>(state.iterations()) / 200 / 1e3;
    state.counters["draw_calls"] = static_cast<double>(director->getRenderer()->getDrawnBatches());
    stop(director);
}
BENCHMARK(BM_LabelUnchangedFrame)->Unit(benchmark::kMillisecond);

} // namespace
