/*
 * Lets a cell's content slide aside over a menu. A drag is announced when it starts, the release
 * decides between open and closed, and setMenuExpanded records the result and tells the delegate.
 * While the content scrolls, the menu's frame is moved along with the offset so that it seems to
 * stand still. hideMenu and expandMenu reach the same two states from code.
 */
#include "LWUI/Cells/LWSwipMenuCell.h"

#include "Dispatch/Dispatch.h"

OBJC_REGISTER(LWSwipMenuCell);

// The scroll view holds its delegate weakly: the cell keeps this one, which
// passes the messages on to it.
class LWSwipMenuCell::ScrollAnswers : public UIScrollViewDelegate {
public:
    // A plain pointer, as the cell owns this object and a strong one would form a cycle.
    explicit ScrollAnswers(LWSwipMenuCell* cell) : cell_(cell) {}
    void scrollViewWillBeginDragging(UIScrollView* s) override { cell_->scrollViewWillBeginDragging(s); }
    void scrollViewWillEndDragging(UIScrollView* s, CGPoint v, CGPoint* target) override {
        cell_->scrollViewWillEndDragging(s, v, target);
    }
    void scrollViewDidScroll(UIScrollView* s) override { cell_->scrollViewDidScroll(s); }

private:
    LWSwipMenuCell* cell_;
};

LWSwipMenuCell::LWSwipMenuCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : LWSwipMenuCell(style, std::move(reuseIdentifier), std::make_shared<UIScrollView>(), true) {}

LWSwipMenuCell::LWSwipMenuCell(UITableViewCellStyle style, std::string reuseIdentifier,
                               std::shared_ptr<UIScrollView> scroller, bool tapCover)
    : UITableViewCell(style, std::move(reuseIdentifier)), tapCover_(tapCover) {
    setup(std::move(scroller));
}

// The scroll view is shared and may outlive the cell, so it must not keep a delegate that points
// back here.
LWSwipMenuCell::~LWSwipMenuCell() { scrollView_->setDelegate(nullptr); }

void LWSwipMenuCell::setup(std::shared_ptr<UIScrollView> scroller) {
    menuExpanded_ = false;  // directly: no notice
    // Runs inside the constructor, where the virtual menuSize resolves to this class's version and
    // gives zero. A subclass's width first takes effect in layoutSubviews.
    const CGFloat w = bounds().size.width, h = bounds().size.height, m = menuSize().width;
    answers_ = std::make_shared<ScrollAnswers>(this);
    scrollView_ = std::move(scroller);
    scrollView_->setFrame(CGRectMake(0, 0, w, h));
    scrollView_->setContentSize(CGSizeMake(w + m, h));
    scrollView_->setDelegate(answers_);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    contentView()->addSubview(scrollView_);
    menuContentView_ = std::make_shared<UIView>(CGRectMake(w - m, 0, m, h));
    // Added before the content view, which therefore lies on top and hides the menu until it
    // slides.
    scrollView_->addSubview(menuContentView_);
    scrollContentView_ = std::make_shared<UIView>(CGRectMake(0, 0, w, h));
    scrollContentView_->setBackgroundColor(UIColor::whiteColor());
    scrollView_->addSubview(scrollContentView_);
    if (tapCover_) {
        tapView_ = std::make_shared<UIView>();
        tapView_->setUserInteractionEnabled(true);
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addActionBlock([this](UIGestureRecognizer&) { hideMenu(); });
        tapView_->addGestureRecognizer(tap);
    }
}

void LWSwipMenuCell::setMenuExpanded(bool expanded) {
    const bool old = menuExpanded_;
    menuExpanded_ = expanded;
    didChangeValueForKey("menuExpanded", old, expanded);
    // Sent after the value is stored, so a delegate that reads menuExpanded sees the new state.
    sendExpanded(expanded);
}

void LWSwipMenuCell::sendWillExpand(bool expand) {
    if (auto d = swipDelegate()) d->swipMenuCellWillExpand(this, expand);
}

void LWSwipMenuCell::sendExpanded(bool expanded) {
    if (auto d = swipDelegate()) d->swipMenuCellExpanded(this, expanded);
}

void LWSwipMenuCell::showScrollContentViewTapView() {
    if (!tapView_) return;
    tapView_->setFrame(scrollContentView_->bounds());
    scrollContentView_->addSubview(tapView_);
}

void LWSwipMenuCell::removeTapView() {
    if (tapView_) tapView_->removeFromSuperview();
}

void LWSwipMenuCell::hideMenu() {
    setMenuExpanded(false);
    removeTapView();
    // Closing slides back with animation, while expandMenu jumps to the open offset at once.
    scrollView_->setContentOffset(CGPointZero, true);
}

void LWSwipMenuCell::expandMenu() {
    setMenuExpanded(true);
    showScrollContentViewTapView();
    scrollView_->setContentOffset(CGPointMake(menuSize().width, 0), false);
}

void LWSwipMenuCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGFloat w = bounds().size.width, h = bounds().size.height, m = menuSize().width;
    // The content is wider than the frame by the menu's width: 320 + 80 = 400 leaves 80 points to
    // scroll, the open offset.
    scrollView_->setContentSize(CGSizeMake(w + m, h));
    scrollView_->setFrame(CGRectMake(0, 0, w, h));
    menuContentView_->setFrame(CGRectMake(w - m, 0, m, h));
    scrollContentView_->setFrame(CGRectMake(0, 0, w, h));
    if (tapView_) tapView_->setFrame(scrollContentView_->bounds());
}

void LWSwipMenuCell::scrollViewWillBeginDragging(UIScrollView*) { sendWillExpand(!menuExpanded_); }

void LWSwipMenuCell::scrollViewWillEndDragging(UIScrollView* scrollView, CGPoint, CGPoint* target) {
    const CGFloat m = menuSize().width;
    // With a menu 80 wide, a release at 95 opens it and comes to rest at 80; a release at exactly
    // 80, or at 40, closes it.
    if (scrollView->contentOffset().x > m) {
        if (target) target->x = m;
        setMenuExpanded(true);
    } else {
        if (target) *target = CGPointZero;
        // After the platform has applied the resting offset.
        std::weak_ptr<UIScrollView> weakScroller = scrollView_;
        // The weak pointer lets the cell and its scroll view go before the queued block runs.
        dispatch_async(dispatch_get_main_queue(), [weakScroller] {
            if (auto scroller = weakScroller.lock()) scroller->setContentOffset(CGPointZero, true);
        });
        setMenuExpanded(false);
    }
    if (menuExpanded_) showScrollContentViewTapView();
}

void LWSwipMenuCell::scrollViewDidScroll(UIScrollView* scrollView) {
    // Content pulled to the right is put back at once, since there is nothing to uncover on the
    // left.
    if (scrollView->contentOffset().x < 0) scrollView->setContentOffset(CGPointZero);
    const CGFloat w = bounds().size.width, h = bounds().size.height, m = menuSize().width;
    // Adding the offset cancels the scrolling: with width 320, menu 80 and offset 30, x is 270,
    // which appears at 270 - 30 = 240, the same place as at offset 0.
    menuContentView_->setFrame(CGRectMake(scrollView->contentOffset().x + w - m, 0, m, h));
}
