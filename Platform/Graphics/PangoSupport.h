// Internal to the drawing layer: the text engine's per-thread state and the
// conversions between the platform's font values and the engine's.
#pragma once

#include <pango/pangocairo.h>

#include <memory>

#include "Graphics/UIFont.h"

namespace kvgfx {

struct GObjectDeleter {
    void operator()(void* o) const {
        if (o) g_object_unref(o);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

struct AttrListDeleter {
    void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};
using AttrListPtr = std::unique_ptr<PangoAttrList, AttrListDeleter>;

// The calling thread's layout context: unhinted metrics and fractional
// positions, so measurements do not depend on a device; renewed after fonts
// are registered.
PangoContext* textContext();

FontDescriptionPtr fontDescription(const UIFont& font);

// UIFontWeight to the engine's 100...900 scale and back.
PangoWeight engineWeight(UIFontWeight weight);
UIFontWeight fontWeightFromEngine(int weight);

struct FontMetrics {
    double ascent = 0, descent = 0, height = 0;  // points; descent positive
};
FontMetrics fontMetrics(const UIFont& font);

}  // namespace kvgfx
