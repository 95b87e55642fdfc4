// The base UI layer's swipe-menu cell: a table cell whose content swipes to
// the left to uncover a menu at its right edge. It is the widget library's
// swipe-menu cell without the tap cover (a tap on the content reaches the
// cell and the table's selection), on a scroller that hands touches to the
// cell, with a delegate protocol of its own. Keeping one menu open at a time
// is the delegate's business (hideMenu closes the others).
#pragma once

#include <memory>
#include <string>

#include "LWUI/Cells/LWSwipMenuCell.h"

class JQSwipMenuCell;

// The cell's horizontal scroller: touches go on to the cell's content view
// instead of being handled here, so taps still select the row.
class JQCellScrollView : public UIScrollView {
    OBJC_CLASS(JQCellScrollView, UIScrollView)
public:
    using UIScrollView::UIScrollView;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
};

// Both messages are optional; the defaults do nothing.
class JQSwipMenuCellProtocol {
public:
    virtual ~JQSwipMenuCellProtocol() = default;
    virtual void swipMenuCellWillExpand(JQSwipMenuCell* cell, bool expand) {}
    virtual void swipMenuCellExpanded(JQSwipMenuCell* cell, bool expanded) {}
};

class JQSwipMenuCell : public LWSwipMenuCell {
    OBJC_CLASS(JQSwipMenuCell, LWSwipMenuCell)
public:
    JQSwipMenuCell() : JQSwipMenuCell(UITableViewCellStyle::Default, "") {}
    JQSwipMenuCell(UITableViewCellStyle style, std::string reuseIdentifier);

    std::shared_ptr<JQSwipMenuCellProtocol> swipDelegate() const { return jqDelegate_.lock(); }
    void setSwipDelegate(const std::shared_ptr<JQSwipMenuCellProtocol>& delegate) { jqDelegate_ = delegate; }

protected:
    void sendWillExpand(bool expand) override;
    void sendExpanded(bool expanded) override;

private:
    std::weak_ptr<JQSwipMenuCellProtocol> jqDelegate_;
};
