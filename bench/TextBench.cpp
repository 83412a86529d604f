/*
 * Times how long it takes to turn 200 characters of text into pixels, once for Latin and once for
 * Chinese text. Both benchmarks hand their string to one routine, which makes an untimed call
 * first and then repeats the same call in the loop. The bitmap's size goes out as counters, so a
 * changed layout shows beside a changed time.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/FontDefinition.h"
#include "platform/Device.h"

using namespace kite;

namespace {

// The fonts the tests use, so figures compare across machines.
void useFixtureFonts()
{
    // The last argument 0 keeps a FONTCONFIG_FILE already set in the environment.
    setenv("FONTCONFIG_FILE", KITE_FONTS_CONF, 0);
}

std::string latinText()
{
    const std::string sentence = "The quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < 200)
        text += sentence;
    return text.substr(0, 200);
}

// 200 ideographs and CJK punctuation, three bytes each in UTF-8.
std::string cjkText()
{
    const std::string sentence = "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏，闰余成岁律吕调阳。";
    std::string text;
    int count = 0;
    // The sentence is 34 characters or 102 bytes, so steps of 3 wrap to exactly 0 and never split
    // a character.
    for (size_t i = 0; count < 200; i = (i + 3) % sentence.size(), ++count)
        text += sentence.substr(i, 3);
    return text;
}

void rasterise(benchmark::State& state, const std::string& text)
{
    useFixtureFonts();
    FontDefinition def;
    def.fontSize = 24;
    def.fontDimensions = Size(480, 0);
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // The first call finds the fonts; later calls are what a label pays.
    Device::getTextureDataForText(text.c_str(), def, Device::TextAlign::TOP_LEFT, width, height, premultiplied);
    for (auto _ : state) {
        Data pixels =
            Device::getTextureDataForText(text.c_str(), def, Device::TextAlign::TOP_LEFT, width, height, premultiplied);
        benchmark::DoNotOptimize(pixels.getBytes());
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
}

void BM_TextLatin200(benchmark::State& state)
{
    rasterise(state, latinText());
}
BENCHMARK(BM_TextLatin200)->Unit(benchmark::kMicrosecond);

void BM_TextCjk200(benchmark::State& state)
{
    rasterise(state, cjkText());
}
BENCHMARK(BM_TextCjk200)->Unit(benchmark::kMicrosecond);

} // namespace
