// Offscreen rendering of a view tree: what a window shows, drawn into a
// bitmap and optionally written as a PNG file. Tests use it to look at the
// screen the way a person would.
#pragma once

#include <memory>
#include <string>

#include "Graphics/CGContext.h"
#include "Graphics/CGImage.h"

class UIView;
class CALayer;

// Draws `view` and its visible subtree into `context`, whose current
// transform maps the view's bounds (its own coordinates). The view's own
// center and transform are not applied; its alpha and hidden state are.
void KVDrawViewInContext(const CGContextRef& context, const std::shared_ptr<UIView>& view);

// A bitmap of the view's bounds at `scale` pixels a point (0: the screen
// scale), with the tree laid out first. nullptr for a view with no pixels.
CGImageRef KVRenderView(const std::shared_ptr<UIView>& view, double scale = 0);
// The same bitmap as a context, so tests can read pixels by point.
CGContextRef KVRenderViewToContext(const std::shared_ptr<UIView>& view, double scale = 0);

// Renders the view and writes an RGBA PNG; false when nothing could be
// rendered or the file could not be written.
bool KVRenderViewToPNG(const std::shared_ptr<UIView>& view, const std::string& path, double scale = 0);

// The screen as it shows: every visible window drawn at its frame, back to
// front (by level), over black. nullptr when the screen has no pixels.
CGContextRef KVRenderScreenToContext(double scale = 0);
bool KVRenderScreenToPNG(const std::string& path, double scale = 0);
