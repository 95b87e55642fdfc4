/*
 * Shows a list inside a bubble whose outline is worked out anew at every drawing pass. The menu
 * holds a clip view and the clip view holds the table, so one mask on the clip view shapes both
 * the fill and the rows. Setters mostly store a value and ask for a redraw; drawRect then places
 * the table, builds the outline from the stored anchor and direction, passes it to the clip view
 * and reloads the rows. doInit has to run before the table or the fill image is touched, because
 * the constructor creates neither the table nor the clip view.
 */
#include "LWUI/Popover/LWPopoverMenu.h"

#include <cmath>

#include "Graphics/UIBezierPath.h"
#include "LWCommonUtility/UIImage+LWUtil.h"
#include "UIKit/CAShapeLayer.h"

OBJC_REGISTER(LWClipView);
OBJC_REGISTER(LWPopoverMenu);

// ------------------------------------------------------------ clip view

LWClipView::LWClipView(CGRect frame, std::shared_ptr<UIImage> backgroundImage, std::optional<CGPath> shapePath)
    : UIView(frame), backgroundImage_(std::move(backgroundImage)), shapePath_(std::move(shapePath)) {}

namespace {
// Each call installs a fresh shape layer as the mask. A layer's mask also clips its sublayers, so
// table rows are cut at the rounded corners just like the image.
void maskToPath(CALayer& layer, const std::optional<CGPath>& path) {
    auto mask = CAShapeLayer::layer();
    mask->path = path;
    layer.setMask(mask);
    layer.setMasksToBounds(true);
}
}  // namespace

void LWClipView::setBackgroundShapePath(std::optional<CGPath> path) {
    shapePath_ = std::move(path);
    // The mask is in place before this view's next drawing pass begins (the
    // renderer reads it first), not only after it.
    maskToPath(*layer(), shapePath_);
    setNeedsDisplay();
}

void LWClipView::drawRect(CGRect) {
    // The image stretched over the bounds, upright.
    if (backgroundImage_) backgroundImage_->drawInRect(bounds());
    maskToPath(*layer(), shapePath_);
}

// ------------------------------------------------------------ outline

CGPath LWDrawBackground::drawByMenuFromRectArrowDirection(const LWPopoverMenu& menu, CGRect anchor, long direction) {
    // The path runs clockwise from the left edge, just below the top-left corner, and the arrow is
    // spliced into its side between two corners. The box shrinks by the arrow's height on that
    // side only. A direction outside 0-3 leaves all four insets at 0 and gives a plain box.
    const CGRect f = menu.frame();
    const CGFloat W = f.size.width, H = f.size.height, fx = f.origin.x, fy = f.origin.y;
    const CGFloat r = menu.cornerRadius();
    const CGFloat aw = menu.arrowSize().width, ah = menu.arrowSize().height, hw = aw / 2;
    const CGFloat top = direction == LWPopoverArrowDirectionUp ? ah : 0;
    const CGFloat bottom = direction == LWPopoverArrowDirectionDown ? ah : 0;
    const CGFloat left = direction == LWPopoverArrowDirectionLeft ? ah : 0;
    const CGFloat right = direction == LWPopoverArrowDirectionRight ? ah : 0;
    // The anchor and the menu's frame share the superview's coordinates; subtracting fx or fy
    // below turns the centre into the menu's own.
    const CGFloat cx = anchor.origin.x + anchor.size.width / 2, cy = anchor.origin.y + anchor.size.height / 2;
    // Example: frame x 100, width 200, radius 8, arrow width 10. An anchor centre of 170 needs 157
    // to 183, which lies within 100 to 300, so ax = 70. A centre of 105 would need 92, left of the
    // menu, so ax falls back to 100, the middle.
    const CGFloat ax = cx - hw - r >= fx && cx + hw + r <= fx + W ? cx - fx : W / 2;
    const CGFloat ay = cy - hw - r >= fy && cy + hw + r <= fy + H ? cy - fy : H / 2;

    UIBezierPath p;
    p.moveToPoint(r > 0 ? CGPointMake(left, top + r) : CGPointMake(left, top));
    // With y pointing down, -M_PI is the circle's leftmost point and -M_PI_2 its top, so the arc
    // joins the left edge to the top edge. With radius 0 the arcs are skipped and the lines meet
    // at the corners.
    if (r > 0) p.addArcWithCenter(CGPointMake(left + r, top + r), r, -M_PI, -M_PI_2, true);
    if (direction == LWPopoverArrowDirectionUp) {
        p.addLineToPoint(CGPointMake(ax - hw, top));
        p.addLineToPoint(CGPointMake(ax, 0));
        p.addLineToPoint(CGPointMake(ax + hw, top));
    }
    p.addLineToPoint(CGPointMake(W - r - right, top));
    if (r > 0) p.addArcWithCenter(CGPointMake(W - r - right, top + r), r, -M_PI_2, 0, true);
    if (direction == LWPopoverArrowDirectionRight) {
        p.addLineToPoint(CGPointMake(W - ah, ay - hw));
        p.addLineToPoint(CGPointMake(W, ay));
        p.addLineToPoint(CGPointMake(W - ah, ay + hw));
    }
    p.addLineToPoint(CGPointMake(W - right, H - bottom - r));
    if (r > 0) p.addArcWithCenter(CGPointMake(W - r - right, H - bottom - r), r, 0, M_PI_2, true);
    if (direction == LWPopoverArrowDirectionDown) {
        p.addLineToPoint(CGPointMake(ax + hw, H - ah));
        p.addLineToPoint(CGPointMake(ax, H));
        p.addLineToPoint(CGPointMake(ax - hw, H - ah));
    }
    p.addLineToPoint(CGPointMake(r + left, H - bottom));
    if (r > 0) p.addArcWithCenter(CGPointMake(r + left, H - bottom - r), r, M_PI_2, M_PI, true);
    if (direction == LWPopoverArrowDirectionLeft) {
        p.addLineToPoint(CGPointMake(ah, ay + hw));
        p.addLineToPoint(CGPointMake(0, ay));
        p.addLineToPoint(CGPointMake(ah, ay - hw));
    }
    p.closePath();
    // Nothing is filled here; only the fill colour of the current context changes, if there is
    // one.
    if (const CGContextRef c = UIGraphicsGetCurrentContext()) CGContextSetFillColorWithColor(c, UIColor::clearColor().CGColor());
    return p.CGPath();
}

// ------------------------------------------------------------ menu

LWPopoverMenu::LWPopoverMenu(CGRect frame) : UIView(frame) {}

// doInit is virtual, and a call from the constructor would not reach a subclass's override, so the
// factory makes it on the finished object.
std::shared_ptr<LWPopoverMenu> LWPopoverMenu::initWithFrameArrowDirection(CGRect frame, long direction) {
    auto menu = std::make_shared<LWPopoverMenu>(frame);
    menu->doInit();
    menu->arrowDirection_ = direction;
    return menu;
}

void LWPopoverMenu::doInit() {
    menuTableView_ = std::make_shared<UITableView>(bounds());
    menuTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    menuTableView_->setBackgroundColor(UIColor::clearColor());
    menuTableView_->setScrollsToTop(true);
    menuTableView_->setScrollEnabled(false);
    clipView_ = std::make_shared<LWClipView>(CGRectMake(0, 0, frame().size.width, frame().size.height));
    // Called on UIView by name: clipView_ is already set, so this class's own setBackgroundColor
    // would make a fill image instead.
    UIView::setBackgroundColor(UIColor::clearColor());
    setAlpha(1);
    addSubview(clipView_);
    clipView_->addSubview(menuTableView_);
}

void LWPopoverMenu::setNeedScroll(bool v) {
    needScroll_ = v;
    menuTableView_->setScrollEnabled(v);
}

void LWPopoverMenu::setDataSource(const std::shared_ptr<UITableViewDataSource>& d) {
    dataSource_ = d;
    menuTableView_->setDataSource(d);
}

void LWPopoverMenu::setDelegate(const std::shared_ptr<UITableViewDelegate>& d) {
    delegate_ = d;
    menuTableView_->setDelegate(d);
}

// Only the clip view redraws here, so a new image does not reload the table.
void LWPopoverMenu::setBackgroundImage(std::shared_ptr<UIImage> image) {
    if (image == backgroundImage_) return;
    backgroundImage_ = std::move(image);
    clipView_->setBackgroundImage(backgroundImage_);
    clipView_->setNeedsDisplay();
}

void LWPopoverMenu::setBackgroundColor(std::optional<UIColor> color) {
    // Without a clip view the colour goes to the view itself. Afterwards it becomes an image in
    // backgroundImage_, so image and colour replace each other and the last one set wins.
    if (!clipView_) return UIView::setBackgroundColor(color);
    backgroundImage_ = UIImage_lw_imageWithColor(color.value_or(UIColor::clearColor()));
    clipView_->setBackgroundImage(backgroundImage_);
    clipView_->setNeedsDisplay();
    setNeedsDisplay();
}

void LWPopoverMenu::setMenuEdgeInsets(UIEdgeInsets insets) {
    if (UIEdgeInsetsEqualToEdgeInsets(insets, menuEdgeInsets_)) return;
    menuEdgeInsets_ = insets;
    setNeedsDisplay();
}

void LWPopoverMenu::setArrowDirection(long direction) {
    if (direction == arrowDirection_) return;
    arrowDirection_ = direction;
    setNeedsDisplay();
}

void LWPopoverMenu::setFrame(CGRect frame) {
    if (clipView_) clipView_->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    setNeedsLayout();
    UIView::setFrame(frame);
}

void LWPopoverMenu::reloadData() { menuTableView_->reloadData(); }

void LWPopoverMenu::showFromRectAnimated(CGRect rect, bool animated) {
    const bool same = CGRectEqualToRect(rect, fromRect_);
    // Stored before the redraw is requested, because drawRect aims the arrow from fromRect_. An
    // unchanged anchor skips the redraw and with it the table reload.
    if (!same) fromRect_ = rect;
    if (animated) {
        setAlpha(0);
        // The animation block holds the menu weakly, so it does not keep it alive, and does
        // nothing once the menu is gone.
        std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
        UIView::animateWithDuration(0.3, [weak] {
            if (auto v = weak.lock()) v->setAlpha(1);
        });
    } else {
        setAlpha(1);
    }
    if (!same) setNeedsDisplay();
}

// Only the alpha changes: the menu stays in its superview with its anchor and outline.
void LWPopoverMenu::hideAnimated(bool animated) {
    if (!animated) return setAlpha(0);
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    UIView::animateWithDuration(0.3, [weak] {
        if (auto v = weak.lock()) v->setAlpha(0);
    });
}

void LWPopoverMenu::drawRect(CGRect) {
    const CGFloat W = frame().size.width, H = frame().size.height;
    const UIEdgeInsets e = menuEdgeInsets_;
    const CGFloat ah = arrowSize_.height;
    CGPath outline;
    if (!needArrow_) {
        menuTableView_->setFrame(CGRectMake(e.left, e.top, W - e.left - e.right, H - e.top - e.bottom));
        outline = UIBezierPath::bezierPathWithRoundedRectCornerRadius(bounds(), cornerRadius_).CGPath();
    } else {
        switch (arrowDirection_) {
            case LWPopoverArrowDirectionUp:
                // The table gives up the arrow's strip. With a 200 by 120 menu, arrow height 10
                // and no insets, Up gives (0, 10, 200, 110) and Left gives (10, 0, 190, 120).
                menuTableView_->setFrame(CGRectMake(e.left, e.top + ah, W - e.left - e.right, H - ah - e.top - e.bottom));
                break;
            case LWPopoverArrowDirectionDown:
                menuTableView_->setFrame(CGRectMake(e.left, e.top, W - e.left - e.right, H - ah - e.top - e.bottom));
                break;
            case LWPopoverArrowDirectionLeft:
                menuTableView_->setFrame(CGRectMake(ah + e.left, e.top, W - ah - e.left - e.right, H - e.top - e.bottom));
                break;
            case LWPopoverArrowDirectionRight:
                menuTableView_->setFrame(CGRectMake(e.left, e.top, W - ah - e.left - e.right, H - e.top - e.bottom));
                break;
            // Any other direction leaves the table's frame as it was.
            default:
                break;
        }
        outline = LWDrawBackground::drawByMenuFromRectArrowDirection(*this, fromRect_, arrowDirection_);
    }
    outline_ = outline;
    clipView_->setBackgroundShapePath(outline);
    if (const CGContextRef c = UIGraphicsGetCurrentContext()) {
        // The visible fill is the clip view's; the bubble itself is filled
        // clear in both cases (without an arrow too), so no default colour
        // shows beneath a translucent fill.
        CGContextSetFillColorWithColor(c, UIColor::clearColor().CGColor());
        CGContextAddPath(c, outline);
        CGContextFillPath(c);
    }
    // Comes after the table has its new frame, because the list menus size each row's highlight
    // from the table's width.
    menuTableView_->reloadData();
}
