/*
 * Turns the opaque area of an image into an outline of points. The constructor loads the pixels,
 * trace walks along the pixel corners between solid and clear pixels until it is back at its
 * start, and optimize then thins the stored points. One walk is made, from the first solid pixel
 * found, so separate islands and inner holes are not outlined. Walking uses pixel coordinates with
 * y going down; the stored points are scaled and have y going up.
 */
#include "2d/MarchingSquare.h"

#include <cmath>
#include <new>
#include <unordered_set>

#include "runtime/Director.h"
#include "base/Log.h"
#include "platform/Image.h"

namespace kite {

namespace {

// Direction of one move along the pixel corners; NONE stands for the time before the first move.
enum class Step
{
    NONE,
    UP,
    DOWN,
    LEFT,
    RIGHT,
};

} // namespace

MarchingSquare::MarchingSquare(const std::string& filename, unsigned int threshold)
    : _filename(filename), _threshold(threshold)
{
    _scaleFactor = Director::getInstance()->getContentScaleFactor();
    _image = new (std::nothrow) Image();
    if (!_image)
        return;
    // On a failure from here on the image is released and _data is not set; trace returns false
    // when _data is null.
    if (!_image->initWithImageFile(filename) || _image->isCompressed() || !_image->getData()) {
        _image->release();
        _image = nullptr;
        return;
    }
    switch (_image->getRenderFormat()) {
    case PixelFormat::RGBA8888:
        _bytesPerPixel = 4;
        _alphaOffset = 3;
        break;
    case PixelFormat::AI88:
        _bytesPerPixel = 2;
        _alphaOffset = 1;
        break;
    case PixelFormat::RGB888:
        _bytesPerPixel = 3;
        break;
    case PixelFormat::I8:
        _bytesPerPixel = 1;
        break;
    default:
        // Packed 16-bit layouts do not come from the decoders the tracer reads.
        _image->release();
        _image = nullptr;
        return;
    }
    _width = static_cast<unsigned int>(_image->getWidth());
    _height = static_cast<unsigned int>(_image->getHeight());
    // Computed in 64 bits because a 32-bit product can wrap: 65536 x 65536 x 4 would come out as 0
    // and pass the length check below.
    const int64_t needed = static_cast<int64_t>(_width) * _height * _bytesPerPixel;
    if (_image->getDataLen() < needed) {
        _image->release();
        _image = nullptr;
        _width = _height = 0;
        return;
    }
    // Points into the image's own buffer, so _image has to be kept until the destructor.
    _data = _image->getData();
}

MarchingSquare::~MarchingSquare()
{
    if (_image)
        _image->release();
}

bool MarchingSquare::isSolid(int x, int y) const
{
    // Pixels outside the image count as clear, which lets the walk follow the image border where
    // solid pixels touch it.
    if (x < 0 || y < 0 || x >= static_cast<int>(_width) || y >= static_cast<int>(_height))
        return false;
    // Without an alpha channel each pixel inside the image is solid, so the outline is the full
    // rectangle.
    if (_alphaOffset < 0)
        return true;
    // For a 10 pixel wide RGBA image, pixel (2, 1) has its alpha at (1 * 10 + 2) * 4 + 3 = 51.
    const size_t at = (static_cast<size_t>(y) * _width + static_cast<size_t>(x)) * _bytesPerPixel + _alphaOffset;
    // An alpha equal to the threshold still counts as clear.
    return _data[at] > _threshold;
}

// Describes the four pixels that meet at corner (x, y) as a sum: 1 upper left, 2 upper right, 4
// lower left, 8 lower right. If just the two left pixels are solid the value is 5.
unsigned int MarchingSquare::getSquareValue(int x, int y) const
{
    unsigned int value = 0;
    if (isSolid(x - 1, y - 1))
        value += 1;
    if (isSolid(x, y - 1))
        value += 2;
    if (isSolid(x - 1, y))
        value += 4;
    if (isSolid(x, y))
        value += 8;
    return value;
}

bool MarchingSquare::trace()
{
    _points.clear();
    if (!_data) {
        log("MarchingSquare: cannot read the pixels of %s", _filename.c_str());
        return false;
    }

    const size_t count = static_cast<size_t>(_width) * _height;
    size_t first = 0;
    // Scans row by row, so the pixels above and to the left of the hit are clear. The start corner
    // therefore has value 8 and the first move is down.
    while (first < count && !isSolid(static_cast<int>(first % _width), static_cast<int>(first / _width)))
        ++first;
    if (first == count) {
        log("image is all transparent!");
        return false;
    }
    const int startX = static_cast<int>(first % _width);
    const int startY = static_cast<int>(first / _width);
    // Kept in image pixels with y going down, unlike _points.
    _start = Vec2(static_cast<float>(startX), static_cast<float>(startY));

    // Every corner is passed at most twice (saddles), so a longer walk means a broken outline.
    const size_t maxSteps = 2 * (static_cast<size_t>(_width) + 1) * (static_cast<size_t>(_height) + 1);
    // Corners left once by the first exit of a saddle, where two solid pixels touch diagonally.
    // Finding the corner here on the second pass selects the other exit; with a single fixed exit
    // the walk would repeat itself.
    std::unordered_set<size_t> case9;
    std::unordered_set<size_t> case6;
    Step previous = Step::NONE;
    int x = startX;
    int y = startY;
    size_t steps = 0;
    // Tested at the end because the walk begins on the very corner that ends it.
    do {
        Step step = Step::NONE;
        bool revisit = false;
        // Corners run from 0 to the width on each row: a row of width + 1 keeps every corner's key its own.
        const size_t corner = static_cast<size_t>(x) + static_cast<size_t>(y) * (static_cast<size_t>(_width) + 1);
        // Each direction keeps the solid pixels on the left of the walk. A single solid pixel
        // gives the values 8, 2, 1, 4, so down, right, up, left.
        switch (getSquareValue(x, y)) {
        case 1:
        case 5:
        case 13:
            step = Step::UP;
            break;
        case 8:
        case 10:
        case 11:
            step = Step::DOWN;
            break;
        case 4:
        case 12:
        case 14:
            step = Step::LEFT;
            break;
        case 2:
        case 3:
        case 7:
            step = Step::RIGHT;
            break;
        case 9:
            if (case9.erase(corner)) {
                step = Step::DOWN;
                revisit = true;
            } else {
                step = Step::UP;
                case9.insert(corner);
            }
            break;
        case 6:
            if (case6.erase(corner)) {
                step = Step::LEFT;
                revisit = true;
            } else {
                step = Step::RIGHT;
                case6.insert(corner);
            }
            break;
        // Reached with 0 or 15: four equal pixels have no edge between them to follow.
        default:
            log("this shoudln't happen");
            _points.clear();
            return false;
        }

        switch (step) {
        case Step::UP:
            --y;
            break;
        case Step::DOWN:
            ++y;
            break;
        case Step::LEFT:
            --x;
            break;
        case Step::RIGHT:
            ++x;
            break;
        case Step::NONE:
            break;
        }

        // Flips y and applies the content scale: with height 10 and scale 2, corner (4, 3) becomes
        // (2, 3.5).
        const Vec2 point(x / _scaleFactor, (static_cast<float>(_height) - y) / _scaleFactor);
        if (step == previous && !_points.empty()) {
            // A straight run moves its last point along instead of adding more, so the outline
            // holds just the turning corners.
            _points.back() = point;
        } else {
            if (revisit && !_points.empty()) {
                // The outline passes this corner twice: nudge it so it never touches itself.
                Vec2& last = _points.back();
                last.x = static_cast<float>(static_cast<double>(last.x) - 0.00001);
                last.y = static_cast<float>(static_cast<double>(last.y) - 0.00001);
            }
            _points.push_back(point);
        }
        previous = step;

        if (++steps > maxSteps) {
            log("oh no, marching square cannot find starting position");
            _points.clear();
            return false;
        }
    } while (x != startX || y != startY);
    return true;
}

float MarchingSquare::perpendicularDistance(const Vec2& p, const Vec2& a, const Vec2& b)
{
    // A vertical line has no finite slope, so it is handled before the division below.
    if (a.x == b.x)
        return std::fabs(p.x - b.x);
    if (a.y == b.y)
        return std::fabs(p.y - b.y);
    const float slope = (b.y - a.y) / (b.x - a.x);
    const float intercept = a.y - slope * a.x;
    // For the line from (0, 0) to (4, 3) and p = (0, 5), the slope is 0.75 and the result 5 / 1.25
    // = 4.
    return std::fabs(slope * p.x - p.y + intercept) / std::sqrt(slope * slope + 1);
}

// Ramer-Douglas-Peucker reduction: keeps both ends, and splits at the point farthest from the line
// between them while that distance exceeds epsilon. For (0, 0), (2, 3), (4, 0) the distance is 3,
// so epsilon 1 keeps the middle point and epsilon 3 drops it.
std::vector<Vec2> MarchingSquare::rdp(const std::vector<Vec2>& v, float epsilon)
{
    if (v.size() < 3)
        return v;
    size_t index = 0;
    float greatest = 0.f;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        const float d = perpendicularDistance(v[i], v.front(), v.back());
        if (d > greatest) {
            greatest = d;
            index = i;
        }
    }
    if (index != 0 && greatest > epsilon) {
        std::vector<Vec2> left = rdp(std::vector<Vec2>(v.begin(), v.begin() + static_cast<long>(index) + 1), epsilon);
        const std::vector<Vec2> right = rdp(std::vector<Vec2>(v.begin() + static_cast<long>(index), v.end()), epsilon);
        // Both halves contain the split point, so the right one is added without its first
        // element.
        left.insert(left.end(), right.begin() + 1, right.end());
        return left;
    }
    return {v.front(), v.back()};
}

// Works on the points left by trace, with level as a distance in their scaled units. A repeated
// call thins the already reduced outline, so run trace again to get the detail back.
void MarchingSquare::optimize(float level)
{
    if (level <= 0 || _points.size() < 4)
        return;
    _epsilon = level;
    // The outline closes from its last point (the start corner) back to its first; both survive
    // the reduction and differ, so the result stays a simple closed outline without repeats.
    _points = rdp(_points, _epsilon);
}

} // namespace kite
