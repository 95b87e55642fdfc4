// Internal to QVOrderConfirm's rows and screens: the look they share (the
// cell background, the white card, styled labels, hex colours).
#pragma once

#include <algorithm>
#include <memory>

#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"

namespace qvordercell {

inline UIColor hex(const char* text) { return UIColor_colorWithHexString(text, 1); }

inline void styleCell(JQTableViewCell& cell) {
    cell.setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    cell.setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell.setClipsToBounds(true);
}

inline std::shared_ptr<UIView> makeCard() {
    auto card = std::make_shared<UIView>();
    card->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    return card;
}

inline std::shared_ptr<UILabel> styled(const char* code) {
    auto label = std::make_shared<UILabel>();
    setStyleCode(label, code);
    return label;
}

// The head rows' labels: bold 16 scaled to screens narrower than 375 points.
inline std::shared_ptr<UILabel> headLabel(NSTextAlignment alignment) {
    auto label = std::make_shared<UILabel>();
    label->setNumberOfLines(1);
    label->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::black));
    const CGFloat width = std::min<CGFloat>(UIScreen::mainScreen()->bounds().size.width, 375);
    label->setFont(UIFont::boldSystemFontOfSize(16 * width / 375));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace qvordercell
