#pragma once

#include "support/RenderTestFixture.h"

namespace kite {
class Director;
} // namespace kite

namespace kite::test {

// RenderTestFixture with a director without a view as the renderer's host, for the suites that
// drive the renderer through the director or draw nodes. The director goes after every test.
class DirectorRenderTestFixture : public RenderTestFixture
{
protected:
    RenderHost* makeHost() override;
    void loadProjection(const Mat4& projection) override;
    void releaseHost() override;

    Director* director = nullptr;
};

} // namespace kite::test
