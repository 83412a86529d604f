#pragma once

#include <string>
#include <vector>

#include "math/Rect.h"

namespace kite {

// Splits the text between the first '{' and the first '}' at its commas. Succeeds only with
// exactly two non-empty pieces, which replace the list's contents; on failure the list is empty.
bool splitWithForm(const std::string& content, std::vector<std::string>& strs);

// "{x,y}"; (0, 0) when the text does not have that form.
Vec2 PointFromString(const std::string& str);
// "{w,h}"; Size::ZERO when the text does not have that form.
Size SizeFromString(const std::string& str);
// "{{x,y},{w,h}}"; Rect::ZERO when the text does not have that form.
Rect RectFromString(const std::string& str);

} // namespace kite
