/*
 * Provides two ready-made list menus, one with text rows and one with an image beside each text,
 * together with their cells. Each menu is its own table data source and delegate. A factory runs
 * doInit, stores the direction and the content, and then initData connects the menu to its table
 * and gives it a white fill. Setters store a value and reload; the table then asks for its cells
 * again, the menu copies its settings into their fields, and a cell applies them in
 * layoutSubviews. A tap travels from the table through the menu to the menu's delegate.
 */
#include "LWUI/Popover/LWTextPopoverMenu.h"

#include <algorithm>

#include "UIKit/CATransaction.h"

OBJC_REGISTER(LWTextTableViewCell);
OBJC_REGISTER(LWImageAndTextTableViewCell);
OBJC_REGISTER(LWTextPopoverMenu);
OBJC_REGISTER(LWImageAndTextPopoverMenu);

namespace {

// Lays a cell out with the layers' implicit animations off, as it was.
template <class F>
void withoutActions(F&& f) {
    // The separator is a bare layer rather than a view's own, so Core Animation would animate each
    // change of its frame, colour or opacity, and lines would slide while rows are reused. The
    // earlier setting is put back so that surrounding code keeps its own choice.
    const bool before = CATransaction::disableActions();
    CATransaction::setDisableActions(true);
    f();
    CATransaction::setDisableActions(before);
}

// The separator: a grey layer of the cell's, invisible until configured.
std::shared_ptr<CALayer> addSeparator(UITableViewCell& cell) {
    auto line = CALayer::layer();
    line->setBackgroundColor(UIColor::grayColor().CGColor());
    line->setOpacity(0);
    cell.layer()->addSublayer(line);
    // The table is clear as well, so the bubble's fill shows behind the rows.
    cell.setBackgroundColor(UIColor::clearColor());
    return line;
}

}  // namespace

// ------------------------------------------------------------ cells

LWTextTableViewCell::LWTextTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    itemLabel_ = std::make_shared<UILabel>(bounds());
    itemLabel_->setTextAlignment(NSTextAlignmentCenter);
    itemLabel_->setBackgroundColor(UIColor::clearColor());
    itemLabel_->setFont(textFont);
    addSubview(itemLabel_);
    line_ = addSeparator(*this);
}

void LWTextTableViewCell::setItemText(const std::string& text) {
    // hasText_ lets the first text through to the label even if it equals the stored string, for
    // instance when both are empty.
    if (hasText_ && text == itemText_) return;
    hasText_ = true;
    itemText_ = text;
    itemLabel_->setText(text);
}

// The fields the menu fills take effect only here, so changing one needs a new layout pass. With a
// 200 by 40 cell, linePadding 10, lineWidth 1 and padding 5, the line is (10, 39, 180, 1) and the
// label (5, 0, 190, 40).
void LWTextTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    withoutActions([&] {
        const CGFloat w = frame().size.width, h = frame().size.height;
        line_->setFrame(CGRectMake(linePadding, h - lineWidth, w - 2 * linePadding, lineWidth));
        line_->setBackgroundColor(lineColor.CGColor());
        line_->setOpacity(static_cast<float>(lineOpacity));
        itemLabel_->setFrame(CGRectMake(padding, 0, w - 2 * padding, h));
        itemLabel_->setTextColor(textColor);
        itemLabel_->setFont(textFont);
    });
}

LWImageAndTextTableViewCell::LWImageAndTextTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    // Both views start empty and get their size from sizeToFit in the setters; layout only moves
    // them.
    itemImageView_ = std::make_shared<UIImageView>(CGRectZero);
    itemImageView_->setBackgroundColor(UIColor::clearColor());
    itemLabel_ = std::make_shared<UILabel>(CGRectZero);
    itemLabel_->setBackgroundColor(UIColor::clearColor());
    itemLabel_->setTextAlignment(NSTextAlignmentLeft);
    addSubview(itemImageView_);
    addSubview(itemLabel_);
    line_ = addSeparator(*this);
}

void LWImageAndTextTableViewCell::setItemText(const std::string& text) {
    if (hasText_ && text == itemText_) return;
    hasText_ = true;
    itemText_ = text;
    itemLabel_->setText(text);
    itemLabel_->sizeToFit();
}

void LWImageAndTextTableViewCell::setItemImage(const std::shared_ptr<UIImage>& image) {
    // Images are compared by pointer, so the same object set again costs nothing.
    if (image == itemImage_) return;
    itemImage_ = image;
    itemImageView_->setImage(image);
    itemImageView_->sizeToFit();
}

void LWImageAndTextTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    withoutActions([&] {
        const CGFloat w = frame().size.width, h = frame().size.height;
        line_->setFrame(CGRectMake(lineLeftPadding, h - lineWidth, w - lineLeftPadding - lineRightPadding, lineWidth));
        line_->setBackgroundColor(lineColor.CGColor());
        line_->setOpacity(static_cast<float>(lineOpacity));
        // Both parts keep their size and are centred vertically, the label following the image.
        // With height 40, padding 10, innerPadding 8, a 20 by 20 image and a label 16 high, the
        // image goes to (10, 10) and the label to (38, 12).
        CGRect image = itemImageView_->frame();
        image.origin = CGPointMake(padding, h / 2 - image.size.height / 2);
        itemImageView_->setFrame(image);
        // An unset colour or font leaves the label's current one in place.
        if (textColor) itemLabel_->setTextColor(*textColor);
        if (textFont) itemLabel_->setFont(*textFont);
        CGRect label = itemLabel_->frame();
        label.origin = CGPointMake(CGRectGetMaxX(image) + innerPadding, h / 2 - label.size.height / 2);
        itemLabel_->setFrame(label);
    });
}

// ------------------------------------------------------------ shared menu behaviour

void LWListPopoverMenu::initData() {
    // Needs a menu that is already owned by a shared_ptr and has been through doInit, since the
    // calls below use the table. The pointers share the menu's ownership but point at its data
    // source and delegate bases; LWPopoverMenu stores them weakly, so those fields do not keep the
    // menu alive.
    auto self = shared_from_this();
    LWPopoverMenu::setDataSource(std::shared_ptr<UITableViewDataSource>(self, static_cast<UITableViewDataSource*>(this)));
    LWPopoverMenu::setDelegate(std::shared_ptr<UITableViewDelegate>(self, static_cast<UITableViewDelegate*>(this)));
    LWPopoverMenu::setBackgroundColor(UIColor::whiteColor());
}

// The argument is ignored on purpose of keeping the rule that the rows come from the menu's own
// content: whatever is passed, the menu stays its own data source.
void LWListPopoverMenu::setDataSource(const std::shared_ptr<UITableViewDataSource>&) {
    LWPopoverMenu::setDataSource(
        std::shared_ptr<UITableViewDataSource>(shared_from_this(), static_cast<UITableViewDataSource*>(this)));
}

// Likewise the menu stays the table's delegate, or taps would no longer reach
// tableViewDidSelectRowAtIndexPath; callers listen through menuDelegate.
void LWListPopoverMenu::setDelegate(const std::shared_ptr<UITableViewDelegate>&) {
    LWPopoverMenu::setDelegate(
        std::shared_ptr<UITableViewDelegate>(shared_from_this(), static_cast<UITableViewDelegate*>(this)));
}

void LWListPopoverMenu::setTexts(std::vector<std::string> texts) {
    texts_ = std::move(texts);
    reloadData();
}

void LWListPopoverMenu::setTextFont(const UIFont& font) {
    if (font.pointSize() == textFont_.pointSize()) return;
    textFont_ = font;
    reloadData();
}

// An equal value returns early and spares rebuilding the rows. A new one reaches the cells when
// the reload asks for them again.
void LWListPopoverMenu::setTextColor(const UIColor& color) {
    if (color == textColor_) return;
    textColor_ = color;
    reloadData();
}

void LWListPopoverMenu::setPadding(CGFloat v) {
    if (v == padding_) return;
    padding_ = v;
    reloadData();
}

void LWListPopoverMenu::setLineWidth(CGFloat v) {
    if (v == lineWidth_) return;
    lineWidth_ = v;
    reloadData();
}

void LWListPopoverMenu::setLineColor(const UIColor& color) {
    if (color == lineColor_) return;
    lineColor_ = color;
    reloadData();
}

void LWListPopoverMenu::setLineOpacity(CGFloat v) {
    // NaN is turned into 0 first because clamp would pass it through: its comparisons with NaN are
    // all false. So 1.5 becomes 1, and -0.2 and NaN become 0.
    lineOpacity_ = std::clamp<CGFloat>(std::isnan(v) ? 0 : v, 0, 1);
    reloadData();
}

// Separate from the base class's private field of the same name, which setBaseCellHeight changes.
void LWListPopoverMenu::setCellHeight(CGFloat v) {
    if (v == cellHeight_) return;
    cellHeight_ = v;
    reloadData();
}

void LWListPopoverMenu::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    // The highlight is cleared before the delegate is told, so the row is already back to normal
    // if the delegate hides the menu. Without a delegate this is all a tap does.
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (auto d = menuDelegate()) d->popoverMenuDidSelectRowAtIndex(*this, indexPath.row());
}

// ------------------------------------------------------------ text menu

std::shared_ptr<LWTextPopoverMenu> LWTextPopoverMenu::initWithFrameTextsArrowDirection(CGRect frame,
                                                                                       std::vector<std::string> texts,
                                                                                       long direction) {
    auto menu = std::make_shared<LWTextPopoverMenu>(frame);
    menu->doInit();
    menu->LWPopoverMenu::setArrowDirection(direction);
    // Stored directly, since setTexts would reload a table that has no data source yet.
    menu->texts_ = std::move(texts);
    menu->initData();
    return menu;
}

std::shared_ptr<UITableViewCell> LWTextPopoverMenu::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                  const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<LWTextTableViewCell>(
        tableView->dequeueReusableCellWithIdentifier(kLWPopoverMenuCellIdentifier));
    // The cast yields null both when no cell is waiting and when it is of another class; either
    // way a new one is made.
    if (!cell) cell = std::make_shared<LWTextTableViewCell>(UITableViewCellStyle::Default, kLWPopoverMenuCellIdentifier);
    // Built anew on each call, so a reused cell picks up the current table width, row height and
    // highlight colour.
    auto selected = std::make_shared<UIView>(CGRectMake(0, 0, tableView->frame().size.width, cellHeight_));
    selected->setBackgroundColor(highlightColor());
    cell->setSelectedBackgroundView(selected);
    const size_t row = static_cast<size_t>(indexPath.row());
    if (row < texts_.size()) cell->setItemText(texts_[row]);
    cell->textColor = textColor_;
    cell->textFont = textFont_;
    cell->padding = padding_;
    cell->linePadding = linePadding_;
    cell->lineColor = lineColor_;
    cell->lineWidth = lineWidth_;
    cell->lineOpacity = lineOpacity_;
    // Set both ways on every call, because a reused cell may have been the last row before. With
    // three texts, row 2 hides its line and rows 0 and 1 show theirs.
    cell->line()->setHidden(row + 1 == texts_.size());
    // The assignments above only store values; this makes the cell apply them.
    cell->setNeedsLayout();
    return cell;
}

// ------------------------------------------------------------ image-and-text menu

std::shared_ptr<LWImageAndTextPopoverMenu> LWImageAndTextPopoverMenu::initWithFrameImagesTextsArrowDirection(
    CGRect frame, std::vector<std::shared_ptr<UIImage>> images, std::vector<std::string> texts, long direction) {
    auto menu = std::make_shared<LWImageAndTextPopoverMenu>(frame);
    menu->doInit();
    menu->LWPopoverMenu::setArrowDirection(direction);
    menu->texts_ = std::move(texts);
    menu->images_ = std::move(images);
    // Replaces the inherited starting height before the table is connected.
    menu->cellHeight_ = 40;
    menu->initData();
    return menu;
}

void LWImageAndTextPopoverMenu::setImages(std::vector<std::shared_ptr<UIImage>> images) {
    images_ = std::move(images);
    reloadData();
}

void LWImageAndTextPopoverMenu::setInnerPadding(CGFloat v) {
    if (v == innerPadding_) return;
    innerPadding_ = v;
    reloadData();
}

void LWImageAndTextPopoverMenu::setLineLeftPadding(CGFloat v) {
    if (v == lineLeftPadding_) return;
    lineLeftPadding_ = v;
    reloadData();
}

void LWImageAndTextPopoverMenu::setLineRigthPadding(CGFloat v) {
    if (v == lineRigthPadding_) return;
    lineRigthPadding_ = v;
    reloadData();
}

long LWImageAndTextPopoverMenu::tableViewNumberOfRowsInSection(UITableView*, long) {
    // The shorter list decides, so each row has both a text and an image: four texts with three
    // images give three rows. This also covers the moment when only one of the two lists has been
    // replaced.
    return static_cast<long>(std::min(texts_.size(), images_.size()));
}

std::shared_ptr<UITableViewCell> LWImageAndTextPopoverMenu::tableViewCellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<LWImageAndTextTableViewCell>(
        tableView->dequeueReusableCellWithIdentifier(kLWPopoverMenuCellIdentifier));
    if (!cell) {
        cell = std::make_shared<LWImageAndTextTableViewCell>(UITableViewCellStyle::Default, kLWPopoverMenuCellIdentifier);
    }
    // The highlight stops above the separator, which stays visible.
    auto selected = std::make_shared<UIView>(CGRectMake(0, 0, tableView->frame().size.width, cellHeight_ - lineWidth_));
    selected->setBackgroundColor(highlightColor());
    cell->setSelectedBackgroundView(selected);
    const size_t row = static_cast<size_t>(indexPath.row());
    if (row < texts_.size()) cell->setItemText(texts_[row]);
    if (row < images_.size()) cell->setItemImage(images_[row]);
    cell->line()->setHidden(row + 1 == texts_.size());
    cell->textColor = textColor_;
    cell->textFont = textFont_;
    cell->padding = padding_;
    cell->innerPadding = innerPadding_;
    cell->lineLeftPadding = lineLeftPadding_;
    // Together with lineLeftPadding this insets the separator's ends independently, unlike the
    // text menu's single linePadding.
    cell->lineRightPadding = lineRigthPadding_;
    cell->lineColor = lineColor_;
    cell->lineWidth = lineWidth_;
    cell->lineOpacity = lineOpacity_;
    cell->setNeedsLayout();
    // Lays the cell out before the table receives it. The request above has to come first, because
    // layoutIfNeeded does nothing when no layout is pending.
    cell->layoutIfNeeded();
    return cell;
}
