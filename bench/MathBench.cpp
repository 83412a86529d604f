/*
 * Times a 4 x 4 matrix product and the transforming of a list of points, one call per point.
 * Inputs are built before the timed loops, and results pass through DoNotOptimize and
 * ClobberMemory so the compiler cannot drop the work.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "math/Mat4.h"
#include "math/Vec3.h"

namespace {

kite::Mat4 sampleMatrix(float seed)
{
    kite::Mat4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = seed + 0.25f * static_cast<float>(i);
    return m;
}

void BM_Mat4Multiply(benchmark::State& state)
{
    const kite::Mat4 b = sampleMatrix(0.5f);
    kite::Mat4 a = sampleMatrix(-1.0f);
    kite::Mat4 out;
    for (auto _ : state) {
        kite::Mat4::multiply(a, b, &out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4TransformPoints(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    kite::Mat4 m;
    kite::Mat4::createTranslation(3.0f, -2.0f, 1.0f, &m);
    // These elements make the matrix more than a plain translation.
    m.m[0] = 1.5f;
    m.m[5] = 0.5f;
    m.m[1] = 0.25f;
    std::vector<kite::Vec3> points(count);
    for (int i = 0; i < count; ++i)
        points[i] = kite::Vec3(static_cast<float>(i), static_cast<float>(i % 97), 0.0f);
    std::vector<kite::Vec3> out(count);

    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            m.transformVector(points[i].x, points[i].y, points[i].z, 1.0f, &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Items are single points, so one iteration with the argument 10000 adds 10000.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Mat4TransformPoints)->Arg(10000);

} // namespace
