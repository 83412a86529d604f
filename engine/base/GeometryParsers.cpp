/*
 * Turns brace-delimited text into points, sizes and rects. splitWithForm checks the form and
 * yields two strings, which the point and size parsers convert directly; the rect parser first
 * cuts its text into an origin half and a size half and passes both through it. Only the form is
 * checked here: what a piece contains is left to utils::atof.
 */
#include "base/GeometryParsers.h"

#include <algorithm>
#include <cfloat>

#include "base/Utils.h"

namespace kite {

namespace {

// A number from text; values beyond the float range saturate instead of overflowing.
float readNumber(const std::string& text)
{
    // The clamp runs in double because converting an out-of-range double to float is undefined;
    // 1e300 becomes FLT_MAX.
    return static_cast<float>(
        std::clamp(utils::atof(text.c_str()), -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace

bool splitWithForm(const std::string& content, std::vector<std::string>& strs)
{
    strs.clear();
    if (content.empty())
        return false;

    const size_t left = content.find('{');
    const size_t right = content.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left)
        return false;

    const std::string inner = content.substr(left + 1, right - left - 1);
    // Rejects nesting: "{{1,2}" leaves "{1,2" as the inner text.
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos)
        return false;

    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            // The last piece may be empty, as in "{1,}"; the check below turns that down.
            pieces.push_back(inner.substr(start));
            break;
        }
        pieces.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }

    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty())
        return false;
    strs = std::move(pieces);
    return true;
}

Vec2 PointFromString(const std::string& str)
{
    std::vector<std::string> parts;
    if (!splitWithForm(str, parts))
        return Vec2::ZERO;
    return Vec2(readNumber(parts[0]), readNumber(parts[1]));
}

Size SizeFromString(const std::string& str)
{
    std::vector<std::string> parts;
    if (!splitWithForm(str, parts))
        return Size::ZERO;
    return Size(readNumber(parts[0]), readNumber(parts[1]));
}

Rect RectFromString(const std::string& str)
{
    if (str.empty())
        return Rect::ZERO;

    const size_t left = str.find('{');
    size_t right = str.find('}');
    // Two more steps from the first '}' reach the third. In "{{1,2},{3,4}}" right goes 5, 11, 12,
    // and the content becomes "{1,2},{3,4}".
    for (int i = 0; i < 2 && right != std::string::npos; ++i)
        right = str.find('}', right + 1);
    // The third '}' must close after the first '{'.
    if (left == std::string::npos || right == std::string::npos || right < left)
        return Rect::ZERO;

    const std::string content = str.substr(left + 1, right - left - 1);
    const size_t firstClose = content.find('}');
    if (firstClose == std::string::npos)
        return Rect::ZERO;
    // Searching from the first '}' skips the comma inside the origin, so the one found separates
    // the halves.
    const size_t comma = content.find(',', firstClose);
    if (comma == std::string::npos)
        return Rect::ZERO;

    std::vector<std::string> originParts;
    std::vector<std::string> sizeParts;
    if (!splitWithForm(content.substr(0, comma), originParts) || !splitWithForm(content.substr(comma + 1), sizeParts))
        return Rect::ZERO;

    return Rect(readNumber(originParts[0]), readNumber(originParts[1]), readNumber(sizeParts[0]),
                readNumber(sizeParts[1]));
}

} // namespace kite
