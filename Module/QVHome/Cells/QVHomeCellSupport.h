// What the home feed's cells share: the screen width their sizes follow,
// the subtitle's hex colours, picture sources named by the feed, safe
// element access and opening a target.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Graphics/UIColor.h"
#include "UIKit/UIImageView.h"

namespace QVHomeCellSupport {

// The main screen's width in points: row sizes follow the screen, not the table.
CGFloat screenWidth();

// An opaque colour from 0xRRGGBB.
UIColor rgb(unsigned value);

// A colour from hex text: three, six or eight hex digits (RGB, RRGGBB,
// RRGGBBAA), any case, after an optional "#" and an optional "0x"; blanks
// around it are ignored. nullopt for anything else.
std::optional<UIColor> colorWithHex(std::string_view text);

// Whether the text begins with "http" (a remote picture) rather than naming
// a picture among the app's resources.
bool isRemote(std::string_view text);

// A remote picture (or an empty text) goes through the image loader; any
// other text names a resource picture, set at once. An empty text leaves the
// view's placeholder.
void setPicture(const std::shared_ptr<UIImageView>& view, const std::string& source);

// The app's animated resource "<name>.gif", decoded by the image loader's
// coders (animated GIFs play). false, leaving the view alone, when the app
// has no such file or it does not decode.
bool setResourceGIF(const std::shared_ptr<UIImageView>& view, const std::string& name);

// Opens the target through the router; an empty target opens nothing.
// Answers whether something was asked of the router.
bool open(const std::string& url);

// The element at the index, or nullptr past the end.
template <class T>
T elementAt(const std::vector<T>& list, uint64_t index) {
    return index < list.size() ? list[index] : T{};
}

}  // namespace QVHomeCellSupport
