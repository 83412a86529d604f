#pragma once

namespace kite {

// The glyph image of the statistics labels: a PNG of 999 x 54 RGBA pixels, cells of 12 x 32 from
// '.' on (tools/make_stats_glyphs.py).
extern const unsigned char kt_fps_images_png[];
unsigned int kt_fps_images_len();

} // namespace kite
