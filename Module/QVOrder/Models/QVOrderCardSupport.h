// Internal to the order cells: the palette colours they use and the card's
// corner mask by the row's corner position (1 top, 3 bottom, 4 all round,
// anything else square).
#pragma once

#include <memory>
#include <optional>

#include "Graphics/UIColor.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Views/UIView+JQRoundCorner.h"
#include "UIKit/UIView.h"

inline UIColor QVOrderPalette(JQStylePaletteEntry entry) { return JQStylePaletteColor(entry); }
inline UIColor QVOrderGreyText() { return UIColor::colorWithRed(0.6, 0.6, 0.6, 1); }

inline void QVOrderMaskCard(UIView& card, unsigned long long cornerType, double radius) {
    unsigned corners = 0;
    if (cornerType == 1) corners = UIRectCornerTopLeft | UIRectCornerTopRight;
    else if (cornerType == 3) corners = UIRectCornerBottomLeft | UIRectCornerBottomRight;
    else if (cornerType == 4) corners = UIRectCornerAllCorners;
    if (corners == 0) removeCorner(card);
    else JQUI_addRoundedCorners(card, corners, CGSizeMake(radius, radius));
}
