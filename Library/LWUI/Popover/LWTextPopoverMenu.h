// Two ready-made popover menus: LWTextPopoverMenu lists strings, one a row,
// in LWTextTableViewCell cells; LWImageAndTextPopoverMenu lists an image and
// a string a row in LWImageAndTextTableViewCell cells. Each is its own
// table's data source and delegate, copies its text and separator settings
// into every cell it hands out and reports a tap by row to menuDelegate.
// The menu does not hide itself on a tap.
//
// Fault mended: the menu delegate is held weakly. A controller that owns a
// menu and is its delegate (the usual case) was kept alive by it for ever.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LWUI/Popover/LWPopoverMenu.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewCell.h"

class LWPopoverMenu;

class LWPopoverMenuDelegate {
public:
    virtual ~LWPopoverMenuDelegate() = default;
    virtual void popoverMenuDidSelectRowAtIndex(LWPopoverMenu& menu, long index) = 0;
};

inline constexpr const char* kLWPopoverMenuCellIdentifier = "ItemCellIndentifier ";

class LWTextTableViewCell : public UITableViewCell {
    OBJC_CLASS(LWTextTableViewCell, UITableViewCell)
public:
    LWTextTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<UILabel>& itemLabel() const { return itemLabel_; }
    const std::string& itemText() const { return itemText_; }
    void setItemText(const std::string& text);
    const std::shared_ptr<CALayer>& line() const { return line_; }
    CGFloat padding = 0, lineWidth = 1;
    UIFont textFont = UIFont::systemFontOfSizeWeight(12, UIFontWeightLight);
    UIColor textColor = UIColor::blackColor();
    CGFloat linePadding = 0;
    UIColor lineColor = UIColor::grayColor();
    CGFloat lineOpacity = 0;  // a cell no menu configured shows no line

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> itemLabel_;
    std::string itemText_;
    bool hasText_ = false;
    std::shared_ptr<CALayer> line_;
};

class LWImageAndTextTableViewCell : public UITableViewCell {
    OBJC_CLASS(LWImageAndTextTableViewCell, UITableViewCell)
public:
    LWImageAndTextTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<UILabel>& itemLabel() const { return itemLabel_; }
    const std::shared_ptr<UIImageView>& itemImageView() const { return itemImageView_; }
    const std::string& itemText() const { return itemText_; }
    void setItemText(const std::string& text);
    const std::shared_ptr<UIImage>& itemImage() const { return itemImage_; }
    void setItemImage(const std::shared_ptr<UIImage>& image);
    const std::shared_ptr<CALayer>& line() const { return line_; }
    CGFloat innerPadding = 0, padding = 0, lineWidth = 0;
    std::optional<UIFont> textFont;
    std::optional<UIColor> textColor;
    CGFloat lineLeftPadding = 0, lineRightPadding = 0;
    UIColor lineColor = UIColor::grayColor();
    CGFloat lineOpacity = 0;

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> itemLabel_;
    std::shared_ptr<UIImageView> itemImageView_;
    std::string itemText_;
    bool hasText_ = false;
    std::shared_ptr<UIImage> itemImage_;
    std::shared_ptr<CALayer> line_;
};

// What both menus share: the delegate, the texts and the separator settings.
class LWListPopoverMenu : public LWPopoverMenu, public UITableViewDataSource, public UITableViewDelegate {
public:
    using LWPopoverMenu::LWPopoverMenu;
    std::shared_ptr<LWPopoverMenuDelegate> menuDelegate() const { return menuDelegate_.lock(); }
    void setMenuDelegate(const std::shared_ptr<LWPopoverMenuDelegate>& d) { menuDelegate_ = d; }
    const std::vector<std::string>& texts() const { return texts_; }
    void setTexts(std::vector<std::string> texts);
    const UIFont& textFont() const { return textFont_; }
    // Only a new point size counts: another face of the same size is ignored.
    void setTextFont(const UIFont& font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(const UIColor& color);
    CGFloat padding() const { return padding_; }
    void setPadding(CGFloat v);
    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat v);
    const UIColor& lineColor() const { return lineColor_; }
    void setLineColor(const UIColor& color);
    CGFloat lineOpacity() const { return lineOpacity_; }
    // Clamped into [0, 1]; always reloads.
    void setLineOpacity(CGFloat v);
    CGFloat cellHeight() const { return cellHeight_; }
    void setCellHeight(CGFloat v);

    // The menu stays its own table's data source and delegate.
    void setDataSource(const std::shared_ptr<UITableViewDataSource>&) override;
    void setDelegate(const std::shared_ptr<UITableViewDelegate>&) override;

    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return cellHeight_; }
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

protected:
    void initData();
    std::weak_ptr<LWPopoverMenuDelegate> menuDelegate_;
    std::vector<std::string> texts_;
    CGFloat padding_ = 0;
    UIFont textFont_ = UIFont::systemFontOfSizeWeight(12, UIFontWeightLight);
    UIColor textColor_ = UIColor::blackColor();
    CGFloat lineWidth_ = 1;
    UIColor lineColor_ = UIColor::grayColor();
    CGFloat lineOpacity_ = 1;
    CGFloat cellHeight_ = 30;
};

class LWTextPopoverMenu : public LWListPopoverMenu {
    OBJC_CLASS(LWTextPopoverMenu, LWPopoverMenu)
public:
    static std::shared_ptr<LWTextPopoverMenu> initWithFrameTextsArrowDirection(CGRect frame, std::vector<std::string> texts,
                                                                               long direction = 0);
    using LWListPopoverMenu::LWListPopoverMenu;

    CGFloat linePadding() const { return linePadding_; }
    // Only stores: it shows at the next reload.
    void setLinePadding(CGFloat v) { linePadding_ = v; }

    long tableViewNumberOfRowsInSection(UITableView*, long) override { return static_cast<long>(texts_.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                   const NSIndexPath& indexPath) override;

private:
    CGFloat linePadding_ = 0;
};

class LWImageAndTextPopoverMenu : public LWListPopoverMenu {
    OBJC_CLASS(LWImageAndTextPopoverMenu, LWPopoverMenu)
public:
    static std::shared_ptr<LWImageAndTextPopoverMenu> initWithFrameImagesTextsArrowDirection(
        CGRect frame, std::vector<std::shared_ptr<UIImage>> images, std::vector<std::string> texts, long direction = 0);
    using LWListPopoverMenu::LWListPopoverMenu;

    const std::vector<std::shared_ptr<UIImage>>& images() const { return images_; }
    void setImages(std::vector<std::shared_ptr<UIImage>> images);
    CGFloat innerPadding() const { return innerPadding_; }
    void setInnerPadding(CGFloat v);
    CGFloat lineLeftPadding() const { return lineLeftPadding_; }
    void setLineLeftPadding(CGFloat v);
    CGFloat lineRigthPadding() const { return lineRigthPadding_; }
    void setLineRigthPadding(CGFloat v);

    long tableViewNumberOfRowsInSection(UITableView*, long) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                   const NSIndexPath& indexPath) override;

private:
    std::vector<std::shared_ptr<UIImage>> images_;
    CGFloat innerPadding_ = 10;
    CGFloat lineLeftPadding_ = 0;
    CGFloat lineRigthPadding_ = 0;
};
