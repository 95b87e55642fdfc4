#include "JQUI/Base/JQTableView.h"

#include "JQUI/Views/JQButton.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQUI/Views/UIView+JQRoundCorner.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"

OBJC_REGISTER(JQTableView);
OBJC_REGISTER(JQTableViewCell);
OBJC_REGISTER(JQCornerBaseCell);
LW_EXPORT_ROUTE(JQTableController);
JQ_EXPORT_URL_PATH(JQTableController);

void adaptIOS(UITableView& table) {
    if (JQSystemVersionAtLeast(11)) {
        table.setEstimatedRowHeight(0);
        table.setEstimatedSectionHeaderHeight(0);
        table.setEstimatedSectionFooterHeight(0);
        table.setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    }
    if (JQSystemVersionAtLeast(15)) table.setSectionHeaderTopPadding(0);
}

// ---------------------------------------------------------------- table

JQTableView::JQTableView() {
    configStyle();
    adaptIOS(*this);
}

JQTableView::JQTableView(CGRect frame) : UITableView(frame) {
    configStyle();
    adaptIOS(*this);
}

JQTableView::JQTableView(CGRect frame, UITableViewStyle style) : UITableView(frame, style) {
    configStyle();
    adaptIOS(*this);
}

void JQTableView::configStyle() {
    setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    setBackgroundColor(UIColor::whiteColor());
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

// ---------------------------------------------------------------- cell

JQTableViewCell::JQTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)),
      jqHighlightedColor_(UIColor_colorWithHexString("F9F9F9", 1)),
      originalColor_(UIColor::whiteColor()) {
    auto selected = std::make_shared<UIView>(CGRectMake(0, 0, 1, 1));
    selected->setBackgroundColor(UIColor::clearColor());
    setSelectedBackgroundView(selected);
}

void JQTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (auto selected = selectedBackgroundView()) selected->setFrame(bounds());
}

void JQTableViewCell::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UITableViewCell::touchesBegan(touches, event);
    originalColor_ = contentView()->backgroundColor();
    if (auto selected = selectedBackgroundView()) selected->setBackgroundColor(jqHighlightedColor_);
}

void JQTableViewCell::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UITableViewCell::touchesEnded(touches, event);
    if (auto selected = selectedBackgroundView()) selected->setBackgroundColor(jqHighlightedColor_);
}

void JQTableViewCell::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UITableViewCell::touchesCancelled(touches, event);
    if (auto selected = selectedBackgroundView()) selected->setBackgroundColor(originalColor_);
}

// ---------------------------------------------------------------- rounded group cell

JQCornerBaseCell::JQCornerBaseCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setClipsToBounds(true);
}

void JQCornerBaseCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGFloat W = UIScreen::mainScreen()->bounds().size.width;
    const CGRect f = frame();
    auto rounded = [&](std::vector<double> radii) {
        setCornerFrame(CGRectMake(10, f.origin.y, W - 20, f.size.height));
        setJqRoundCorners(*this, std::move(radii));
        addCorner(*this);
    };
    switch (cornerType()) {
    case 1:
        rounded({8, 8, 0, 0});
        break;
    case 2:
        setCornerFrame(CGRectMake(10, f.origin.y, W - 20, f.size.height));
        removeCorner(*this);
        break;
    case 3:
        rounded({0, 0, 8, 8});
        break;
    case 4:
        rounded({8, 8, 8, 8});
        break;
    default:
        setCornerFrame(CGRectMake(0, f.origin.y, W, f.size.height));
        removeCorner(*this);
        break;
    }
}

// ---------------------------------------------------------------- template screen

std::shared_ptr<LWControllerRouterConfig> JQTableController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(urlPath());
}

void JQTableController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setupNavigationItems();
    initSubviews();
}

void JQTableController::setupNavigationItems() { setTitle("<##>"); }
