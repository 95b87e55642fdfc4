// A list (an inner table view) inside a bubble: a rectangle with optional
// rounded corners and an optional triangular arrow on one side pointing at
// an anchor rectangle. The bubble's fill is an image (or a colour made into
// a one-point image) that a clip view draws and masks to the bubble's
// outline (LWDrawBackground).
//
// The menu neither places itself nor picks its arrow's side: the caller sets
// its frame, arrowDirection and superview and passes the anchor, in the
// superview's coordinates, to showFromRect. The arrow's tip lies on the
// menu's own edge (y = 0 for Up, y = height for Down, x = 0 for Left, x =
// width for Right), so the caller puts that edge against the anchor. The
// outline, the table's frame and its rows are recomputed at every drawing
// pass; a change that requests a redraw also reloads the table.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Graphics/CGPath.h"
#include "UIKit/UIImage.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIView.h"

enum LWPopoverArrowDirection : long {
    LWPopoverArrowDirectionUp = 0,
    LWPopoverArrowDirectionDown = 1,
    LWPopoverArrowDirectionLeft = 2,
    LWPopoverArrowDirectionRight = 3,
};

// Draws the bubble's fill and masks itself to the outline.
class LWClipView : public UIView {
    OBJC_CLASS(LWClipView, UIView)
public:
    explicit LWClipView(CGRect frame = CGRectZero) : UIView(frame) {}
    LWClipView(CGRect frame, std::shared_ptr<UIImage> backgroundImage, std::optional<CGPath> shapePath);

    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundImage_; }
    // Only stores.
    void setBackgroundImage(std::shared_ptr<UIImage> image) { backgroundImage_ = std::move(image); }
    const std::optional<CGPath>& backgroundShapePath() const { return shapePath_; }
    // Stores and redraws.
    void setBackgroundShapePath(std::optional<CGPath> path);

    void drawRect(CGRect rect) override;

private:
    std::shared_ptr<UIImage> backgroundImage_;
    std::optional<CGPath> shapePath_;
};

class LWPopoverMenu;

class LWDrawBackground {
public:
    CGFloat cornerRadius = 0;   // stored only
    CGSize arrowSize{0, 0};     // stored only
    // The closed outline of the menu's bubble in its own coordinates, the
    // arrow (for a direction 0-3) pointing at the anchor's centre when its
    // base and the corner radius fit beside it on that edge, else at the
    // edge's middle.
    static CGPath drawByMenuFromRectArrowDirection(const LWPopoverMenu& menu, CGRect fromRect, long direction);
};

class LWPopoverMenu : public UIView {
    OBJC_CLASS(LWPopoverMenu, UIView)
public:
    // Set up once owned (doInit), then the direction is stored.
    static std::shared_ptr<LWPopoverMenu> initWithFrameArrowDirection(CGRect frame, long direction = 0);
    explicit LWPopoverMenu(CGRect frame = CGRectZero);

    bool needScroll() const { return needScroll_; }
    void setNeedScroll(bool v);
    bool needArrow() const { return needArrow_; }
    // Takes effect at the next drawing pass.
    void setNeedArrow(bool v) { needArrow_ = v; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    virtual void setDataSource(const std::shared_ptr<UITableViewDataSource>& d);
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(const std::shared_ptr<UITableViewDelegate>& d);
    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image);
    // Made into a one-point fill image; always redraws. The view's own
    // background stays clear.
    void setBackgroundColor(std::optional<UIColor> color) override;
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat r) { cornerRadius_ = r; }
    const UIColor& highlightColor() const { return highlightColor_; }
    void setHighlightColor(UIColor c) { highlightColor_ = std::move(c); }
    long arrowDirection() const { return arrowDirection_; }
    void setArrowDirection(long direction);
    CGFloat baseCellHeight() const { return cellHeight_; }
    void setBaseCellHeight(CGFloat h) { cellHeight_ = h; }
    std::vector<std::shared_ptr<UITableViewCell>>& menuCells() { return menuCells_; }
    const std::shared_ptr<UITableView>& menuTableView() const { return menuTableView_; }
    const std::shared_ptr<LWClipView>& clipView() const { return clipView_; }
    CGSize arrowSize() const { return arrowSize_; }
    void setArrowSize(CGSize s) { arrowSize_ = s; }
    UIEdgeInsets menuEdgeInsets() const { return menuEdgeInsets_; }
    void setMenuEdgeInsets(UIEdgeInsets insets);
    CGRect fromRect() const { return fromRect_; }
    void setFromRect(CGRect r) { fromRect_ = r; }

    // The clip view follows at once; the outline at the next redraw.
    void setFrame(CGRect frame) override;
    void reloadData();
    // Fades in over 0.3 s when animated; a new anchor redraws the outline.
    void showFromRectAnimated(CGRect rect, bool animated);
    void hideAnimated(bool animated);

    // The drawing pass: table frame, outline, mask, reload.
    void drawRect(CGRect rect) override;
    // The outline of the last drawing pass.
    const std::optional<CGPath>& kvOutline() const { return outline_; }

protected:
    virtual void doInit();

private:
    bool needScroll_ = false;
    bool needArrow_ = true;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    std::shared_ptr<UIImage> backgroundImage_;
    CGFloat cornerRadius_ = 0;
    UIColor highlightColor_ = UIColor::lightGrayColor();
    long arrowDirection_ = 0;
    CGFloat cellHeight_ = 0;
    std::vector<std::shared_ptr<UITableViewCell>> menuCells_;
    std::shared_ptr<UITableView> menuTableView_;
    std::shared_ptr<LWClipView> clipView_;
    CGSize arrowSize_{10, 10};
    UIEdgeInsets menuEdgeInsets_{0, 0, 0, 0};
    CGRect fromRect_ = CGRectZero;
    std::optional<CGPath> outline_;
};
