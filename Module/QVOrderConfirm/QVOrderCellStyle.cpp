/*
 * Gives table screens bounds-checked access to their section and row lists, plus footer heights
 * and bands, and places the subviews of the goods and closing cards. Nothing is stored here:
 * callers pass in the list or the views, and frames are written straight onto those views. Both
 * layout functions size the card from the content view first, then work in the card's coordinates,
 * deriving later frames from earlier ones.
 */
#include "QVOrderConfirm/QVOrderCellStyle.h"

#include <cfloat>
#include <cmath>

#include "Graphics/NSAttributedString.h"
#include "QVStaticTableCellData/QVStaticTableCellData.h"

namespace qvordercell {

std::shared_ptr<QVStaticTableCellData> rowAt(const Sections& list, long section, long row) {
    if (section < 0 || section >= static_cast<long>(list.size())) return nullptr;
    const auto& rows = list[static_cast<size_t>(section)];
    if (row < 0 || row >= static_cast<long>(rows.size())) return nullptr;
    return rows[static_cast<size_t>(row)];
}

long rowCount(const Sections& list, long section) {
    if (section < 0 || section >= static_cast<long>(list.size())) return 0;
    return static_cast<long>(list[static_cast<size_t>(section)].size());
}

CGFloat footerHeight(const Sections& list, long section) {
    // The subtraction follows the cast to long, so for an empty list section 0 meets 0 >= -1 and
    // gets 10 without any indexing.
    if (section >= static_cast<long>(list.size()) - 1) return 10;
    const auto& rows = list[static_cast<size_t>(section)];
    if (rows.empty()) return DBL_MIN;
    const double h = rows.back()->sectionFooterHeight();
    // DBL_MIN rather than 0, because a grouped UITableView takes 0 as a request for its default
    // footer height.
    return h > 0 ? h : DBL_MIN;
}

std::shared_ptr<UIView> sectionBand(CGFloat height) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, height));
    v->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    return v;
}

void layoutGoods(UIView& contentView, UIView& card, UIView& picture, UILabel& name, UILabel& price, UILabel& count,
                 UIView& countIcon, CGFloat inset) {
    const CGRect b = contentView.bounds();
    card.setFrame(CGRectMake(inset, 0, b.size.width - 2 * inset, b.size.height));
    const CGFloat cw = card.bounds().size.width;
    picture.setFrame(CGRectMake(12.5, 11, 90, 90));
    // With a content width of 375 and an inset of 10, the card is 355 wide, the text starts at
    // 12.5 + 90 + 20 = 122.5 and the name gets 212.5.
    const CGFloat textX = CGRectGetMaxX(picture.frame()) + 20;
    const CGSize fitted = name.sizeThatFits(CGSizeMake(cw - 20 - textX, 1000));
    name.setFrame(CGRectMake(textX, 8, cw - 20 - textX, std::min<CGFloat>(fitted.height, 44)));
    price.setFrame(CGRectMake(textX, CGRectGetMaxY(picture.frame()) - 6 - 17, cw - 100 - textX, 17));
    const CGSize num = count.sizeThatFits(CGSizeMake(100, 17));
    count.setFrame(CGRectMake(cw - 20 - num.width, price.frame().origin.y, num.width, 17));
    countIcon.setFrame(CGRectMake(count.frame().origin.x - 2 - 6, CGRectGetMaxY(count.frame()) - 3 - 6, 6, 6));
}

void layoutFoot(UIView& contentView, UIView& card, UIView& tag, CGFloat tagWidth, UIView& icon, UIView& address, CGFloat inset) {
    const CGRect b = contentView.bounds();
    card.setFrame(CGRectMake(inset, 0, b.size.width - 2 * inset, b.size.height));
    const CGRect c = card.bounds();
    tag.setFrame(CGRectMake(20, (c.size.height - 14) / 2, tagWidth, 14));
    icon.setFrame(CGRectMake(CGRectGetMaxX(tag.frame()) + 5, (c.size.height - 10) / 2, 9, 10));
    const CGFloat x = CGRectGetMaxX(icon.frame()) + 5;
    // The address takes the width that is left; a tag too long for the card would make that
    // negative, so it stops at 0.
    address.setFrame(CGRectMake(x, (c.size.height - 14) / 2, std::max<CGFloat>(0, c.size.width - 15 - x), 14));
}

CGFloat tagWidth(const std::string& text, const UIFont& font) {
    const CGFloat screenW = UIScreen::mainScreen()->bounds().size.width;
    const CGRect measured = NSAttributedString(text, {.font = font}).boundingRectWithSize(CGSizeMake(screenW - 60, 0), 1 | 2 | 32);
    // Rounded up so the text is not cut, then padded by 10: a measured 31.2 gives 42.
    return std::ceil(measured.size.width) + 10;
}

}  // namespace qvordercell
