#pragma once

#include <string>
#include <vector>

#include "math/Vec2.h"

namespace kite {

class Image;

// Traces the outline of the solid pixels of an image by walking the corners between pixels, and
// simplifies it. Used only while a polygon sprite is made; the image is decoded once, here.
class MarchingSquare
{
public:
    // A pixel is solid when its alpha is greater than threshold; a picture without alpha is solid
    // everywhere.
    MarchingSquare(const std::string& filename, unsigned int threshold = 0);
    ~MarchingSquare();
    MarchingSquare(const MarchingSquare&) = delete;
    MarchingSquare& operator=(const MarchingSquare&) = delete;

    // Fills the points with the outline, in points with y upward, counter-clockwise. False (with no
    // points and the reason logged) when the image cannot be traced.
    bool trace();
    // Simplifies the outline with the tolerance level; nothing below 4 points or for level <= 0.
    void optimize(float level);

    const std::vector<Vec2>& getPoints() const { return _points; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    float getEpsilon() const { return _epsilon; }

    // Ramer-Douglas-Peucker reduction of an open polyline; keeps the first and the last point.
    static std::vector<Vec2> rdp(const std::vector<Vec2>& v, float epsilon);
    // Distance of p to the line through a and b.
    static float perpendicularDistance(const Vec2& p, const Vec2& a, const Vec2& b);

private:
    bool isSolid(int x, int y) const;
    unsigned int getSquareValue(int x, int y) const;

    std::string _filename;
    const unsigned char* _data = nullptr;
    unsigned int _width = 0;
    unsigned int _height = 0;
    unsigned int _threshold = 0;
    Vec2 _start;
    std::vector<Vec2> _points;
    float _epsilon = 0.f;
    float _scaleFactor = 1.f;

    Image* _image = nullptr;
    // Where alpha sits in a pixel; -1 when the picture has none.
    int _alphaOffset = -1;
    int _bytesPerPixel = 4;
};

} // namespace kite
