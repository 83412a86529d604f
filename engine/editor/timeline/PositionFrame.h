/*
 * Key frame for a node's position, with both axes tweened by the same progress.
 */
#pragma once

#include "editor/timeline/Frame.h"
#include "math/Vec2.h"

namespace studio::timeline {

class PositionFrame : public Frame
{
public:
    static PositionFrame* create();

    void setPosition(const kite::Vec2& position) { _position = position; }
    const kite::Vec2& getPosition() const { return _position; }
    // Changes the stored position only: a bound node does not move at once, and differences
    // already worked out stay as they are.
    void setX(float x) { _position.x = x; }
    float getX() const { return _position.x; }
    void setY(float y) { _position.y = y; }
    float getY() const { return _position.y; }
    void onApply(float percent) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    PositionFrame() = default;

    kite::Vec2 _position;
    float _betweenX = 0;
    float _betweenY = 0;
};

} // namespace studio::timeline
