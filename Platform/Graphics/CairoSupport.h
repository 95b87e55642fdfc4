// Internal to the drawing layer: ownership of cairo objects and the
// conversions between the platform's values and cairo's.
#pragma once

#include <cairo.h>

#include <memory>

#include "Graphics/CGGeometry.h"
#include "Graphics/CGPath.h"
#include "Graphics/UIColor.h"

namespace kvgfx {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

inline cairo_matrix_t toCairo(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

inline CGAffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

inline void setSourceColor(cairo_t* cr, const CGColor& c) {
    if (c.space == CGColorSpaceModel::RGB) {
        cairo_set_source_rgba(cr, c.components[0], c.components[1], c.components[2], c.components[3]);
    } else {
        cairo_set_source_rgba(cr, c.components[0], c.components[0], c.components[0], c.components[1]);
    }
}

// Appends the path's elements to cr's current path (in cr's user space).
void appendPath(cairo_t* cr, const CGPath& path);

// A 1 x 1 scratch context for geometric queries (containment, extents).
CairoPtr scratchContext();

// Straight RGBA from one premultiplied ARGB32 pixel word.
inline void unpremultiply(uint32_t px, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    const uint32_t alpha = px >> 24;
    uint32_t red = (px >> 16) & 0xFF, green = (px >> 8) & 0xFF, blue = px & 0xFF;
    if (alpha != 0 && alpha != 255) {
        red = (red * 255 + alpha / 2) / alpha;
        green = (green * 255 + alpha / 2) / alpha;
        blue = (blue * 255 + alpha / 2) / alpha;
    }
    *r = static_cast<uint8_t>(red > 255 ? 255 : red);
    *g = static_cast<uint8_t>(green > 255 ? 255 : green);
    *b = static_cast<uint8_t>(blue > 255 ? 255 : blue);
    *a = static_cast<uint8_t>(alpha);
}

}  // namespace kvgfx
