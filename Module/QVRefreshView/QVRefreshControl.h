// A small pull-to-refresh control for scroll views: a header that refreshes
// when the content is pulled down past its height and let go, and a footer
// that loads more when the end of the content comes into view. Both show a
// state text; the header also a last-updated text. The control watches the
// scroll view's content offset and size; a header or footer is a subview of
// the scroll view it serves.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"

enum QVRefreshState : long {
    QVRefreshStateIdle = 1,
    QVRefreshStatePulling = 2,
    QVRefreshStateRefreshing = 3,
    QVRefreshStateWillRefresh = 4,
    QVRefreshStateNoMoreData = 5,
};

class QVRefreshComponent : public UIView {
    OBJC_CLASS(QVRefreshComponent, UIView)
public:
    static constexpr double kSlowAnimationDuration = 0.4;

    QVRefreshComponent();
    ~QVRefreshComponent() override;

    void setRefreshingBlock(std::function<void()> block) { refreshingBlock_ = std::move(block); }
    // Becomes a subview of the scroll view and follows it.
    virtual void attachToScrollView(const std::shared_ptr<UIScrollView>& scrollView);
    // Leaves the scroll view and stops following it (a refresh in progress
    // is not ended); attachToScrollView puts it back.
    void detachFromScrollView();
    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }

    QVRefreshState state() const { return state_; }
    // The state hook: subclasses run the base first.
    virtual void setState(QVRefreshState state);
    bool isRefreshing() const { return state_ == QVRefreshStateRefreshing; }
    void beginRefreshing() { setState(QVRefreshStateRefreshing); }
    void endRefreshing() { setState(QVRefreshStateIdle); }

    const std::shared_ptr<UILabel>& stateLabel();
    void setTitleForState(const std::string& title, QVRefreshState state);
    CGFloat labelLeftInset() const { return labelLeftInset_; }
    void setLabelLeftInset(CGFloat inset) { labelLeftInset_ = inset; }
    // The width the label's text needs.
    static CGFloat textWidth(const std::shared_ptr<UILabel>& label);

    void layoutSubviews() override;
    // The layout hook, run after the control places its own views.
    virtual void placeSubviews();

protected:
    virtual void scrollViewContentChanged(UIScrollView& scrollView) {}
    void executeRefreshing();

    std::weak_ptr<UIScrollView> scrollView_;
    QVRefreshState state_ = QVRefreshStateIdle;

private:
    std::function<void()> refreshingBlock_;
    std::shared_ptr<UILabel> stateLabel_;
    std::map<long, std::string> titles_;
    CGFloat labelLeftInset_ = 25;
    NSObject::ObservationToken offsetToken_{};
    NSObject::ObservationToken sizeToken_{};
    bool observing_ = false;
};

// The header: 54 points above the content.
class QVRefreshStateHeader : public QVRefreshComponent {
    OBJC_CLASS(QVRefreshStateHeader, QVRefreshComponent)
public:
    static constexpr CGFloat kHeight = 54;
    QVRefreshStateHeader();
    const std::shared_ptr<UILabel>& lastUpdatedTimeLabel();
    void setState(QVRefreshState state) override;
    void placeSubviews() override;

protected:
    void scrollViewContentChanged(UIScrollView& scrollView) override;

private:
    std::shared_ptr<UILabel> lastUpdatedTimeLabel_;
    CGFloat insetTopBefore_ = 0;
};

// The footer: 44 points below the content; loads when its top comes into view.
class QVRefreshAutoStateFooter : public QVRefreshComponent {
    OBJC_CLASS(QVRefreshAutoStateFooter, QVRefreshComponent)
public:
    static constexpr CGFloat kHeight = 44;
    QVRefreshAutoStateFooter();
    void endRefreshingWithNoMoreData() { setState(QVRefreshStateNoMoreData); }
    void resetNoMoreData() { setState(QVRefreshStateIdle); }
    void setHidden(bool hidden) override;
    void setState(QVRefreshState state) override;
    void placeSubviews() override;

protected:
    void scrollViewContentChanged(UIScrollView& scrollView) override;
};
