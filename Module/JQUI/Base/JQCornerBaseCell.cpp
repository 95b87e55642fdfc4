/*
 * Shapes a table cell by its cornerType on each layout pass: types 1, 3 and 4 are inset with
 * rounded corners, type 2 is inset without them, and other values take the full screen width. The
 * unrounded cases call removeCorner because a reused cell may still carry corners from its earlier
 * type.
 */
#include "JQUI/Base/JQCornerBaseCell.h"

#include <vector>

#include "UIKit/UIScreen.h"
#include "JQUI/Views/UIView+JQRoundCorner.h"

OBJC_REGISTER(JQCornerBaseCell);

JQCornerBaseCell::JQCornerBaseCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setClipsToBounds(true);
}

void JQCornerBaseCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGFloat W = UIScreen::mainScreen()->bounds().size.width;
    const CGRect f = frame();
    auto rounded = [&](std::vector<double> radii) {
        // On a screen 375 wide the frame starts at x 10 and is 355 wide.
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
