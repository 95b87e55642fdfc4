// Internal to QVOrderConfirm's rows and screens: the look they share (the
// cell background, the white card, styled labels, hex colours).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"

class QVStaticTableCellData;

namespace qvordercell {

using Sections = std::vector<std::vector<std::shared_ptr<QVStaticTableCellData>>>;

// The row at (section, row), or nullptr outside the list.
std::shared_ptr<QVStaticTableCellData> rowAt(const Sections& list, long section, long row);
long rowCount(const Sections& list, long section);
// 10 for the last section (and beyond), else the last row's footer height when above 0, else none.
CGFloat footerHeight(const Sections& list, long section);
// A plain band as wide as the screen in the table's background colour.
std::shared_ptr<UIView> sectionBand(CGFloat height);
// Lays out a goods card: picture, name, price and quantity, `inset` in from the cell's sides.
void layoutGoods(UIView& contentView, UIView& card, UIView& picture, UILabel& name, UILabel& price, UILabel& count,
                 UIView& countIcon, CGFloat inset);
// Lays out a store's closing card: the delivery tag, the address icon and the address button.
void layoutFoot(UIView& contentView, UIView& card, UIView& tag, CGFloat tagWidth, UIView& icon, UIView& address, CGFloat inset);
// The width of a delivery tag for its text.
CGFloat tagWidth(const std::string& text, const UIFont& font);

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
