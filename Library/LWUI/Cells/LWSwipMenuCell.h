// A table cell whose content slides to the left under a horizontal drag and
// uncovers a menu area fixed at the cell's right edge. The cell supplies the
// mechanics: a horizontal scroll view, the content view on top, the menu
// view below it, the open and close decisions on release, a cover over the
// content that closes the open menu on a tap, and notices to a delegate.
// Subclasses give the menu width (menuSize) and fill scrollContentView and
// menuContentView. A release opens the menu only when the content was pulled
// beyond the full menu width; any other release closes it.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIScrollView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"

class LWSwipMenuCell;

class LWSwipMenuCellProtocol {
public:
    virtual ~LWSwipMenuCellProtocol() = default;
    // A drag starts; expand is the state it heads for (the opposite of now).
    virtual void swipMenuCellWillExpand(LWSwipMenuCell* cell, bool expand) {}
    // menuExpanded was assigned (also to the value it had).
    virtual void swipMenuCellExpanded(LWSwipMenuCell* cell, bool expanded) = 0;
};

class LWSwipMenuCell : public UITableViewCell {
    OBJC_CLASS(LWSwipMenuCell, UITableViewCell)
public:
    LWSwipMenuCell() : LWSwipMenuCell(UITableViewCellStyle::Default, "") {}
    LWSwipMenuCell(UITableViewCellStyle style, std::string reuseIdentifier);
    ~LWSwipMenuCell() override;

    bool menuExpanded() const { return menuExpanded_; }
    bool isMenuExpaned() const { return menuExpanded_; }
    // Every assignment is observed: the delegate hears it.
    void setMenuExpanded(bool expanded);
    std::shared_ptr<LWSwipMenuCellProtocol> swipDelegate() const { return swipDelegate_.lock(); }
    void setSwipDelegate(const std::shared_ptr<LWSwipMenuCellProtocol>& delegate) { swipDelegate_ = delegate; }
    const std::shared_ptr<UIView>& scrollContentView() const { return scrollContentView_; }
    const std::shared_ptr<UIView>& menuContentView() const { return menuContentView_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIView>& scrollContentViewTapView() const { return tapView_; }

    // The menu's size; only its width counts. Zero here.
    virtual CGSize menuSize() const { return CGSizeZero; }

    void hideMenu();
    void expandMenu();
    void showScrollContentViewTapView();
    void layoutSubviews() override;

    // The scroll view's delegate messages.
    void scrollViewWillBeginDragging(UIScrollView* scrollView);
    void scrollViewWillEndDragging(UIScrollView* scrollView, CGPoint velocity, CGPoint* targetContentOffset);
    void scrollViewDidScroll(UIScrollView* scrollView);

protected:
    // For the twin of the base UI layer: its own scroller, and no tap cover.
    LWSwipMenuCell(UITableViewCellStyle style, std::string reuseIdentifier, std::shared_ptr<UIScrollView> scroller,
                   bool tapCover);
    // Where the notices go; a subclass with a delegate of its own sends them
    // there instead.
    virtual void sendWillExpand(bool expand);
    virtual void sendExpanded(bool expanded);

private:
    class ScrollAnswers;
    void setup(std::shared_ptr<UIScrollView> scroller);
    void removeTapView();

    bool menuExpanded_ = false;
    bool tapCover_ = true;
    std::weak_ptr<LWSwipMenuCellProtocol> swipDelegate_;
    std::shared_ptr<UIView> scrollContentView_, menuContentView_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIView> tapView_;
    std::shared_ptr<ScrollAnswers> answers_;
};
