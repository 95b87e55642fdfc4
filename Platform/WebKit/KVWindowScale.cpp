// The scale of the engine's windows. Alone in its unit: the X11 header it
// needs defines names (None, Status, ...) that the other sources use.
#include "WebKit/KVWebEngine.h"

#include <gdk/gdkx.h>

#include <algorithm>

namespace kv::webkit {

namespace {
int current = 0;
bool held = false;

void apply(int scale) {
    if (scale == current) return;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    gdk_x11_display_set_window_scale(display, scale);
    current = scale;
}
}  // namespace

void useWindowScale(int scale) {
    if (!held) apply(std::max(1, scale));
}

void holdWindowScale(int scale) {
    held = true;
    apply(std::max(1, scale));
}

void releaseWindowScale() { held = false; }

}  // namespace kv::webkit
