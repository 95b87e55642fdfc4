// The base of every refresh view: a view at one edge of a scroll view that
// is that edge's delegate on the scroll view's pull-to-refresh engine and
// shows the state of the pull. It holds what every such view needs and the
// hooks (LWRefreshViewDelegate) through which a concrete look plugs in; the
// look implements them on its own class.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "LWUI/Refresh/MSPullToRefreshController.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"

// State codes sent with refreshStateChanged.
inline constexpr long LWRefreshStatePastThreshold = 0;   // letting go now starts; edge mode: about to load
inline constexpr long LWRefreshStateUnderThreshold = 1;  // the pull went back under the threshold
inline constexpr long LWRefreshStateRefreshing = 2;
inline constexpr long LWRefreshStateWillEnd = 3;
inline constexpr long LWRefreshStateEnded = 4;

// The look's hooks, all optional. A distance answered as nullopt means the
// look does not answer it and the family's default applies.
class LWRefreshViewDelegate {
public:
    virtual ~LWRefreshViewDelegate() = default;
    // percent: pulled distance / threshold, not clamped; offset: the
    // vertical origin of the scroll view's visible bounds.
    virtual void refreshPercentChanged(double percent, CGFloat offset, long direction) {}
    virtual void refreshStateChanged(long state) {}
    // Threshold of the pull.
    virtual std::optional<CGFloat> refreshableInset() const { return std::nullopt; }
    // Inset kept while refreshing.
    virtual std::optional<CGFloat> refreshingInset() const { return std::nullopt; }
    // Initial prompting inset of a load-more view, read once at creation.
    virtual std::optional<CGFloat> promptingInfoInset() const { return std::nullopt; }
};

class LWRefreshView : public UIView, public LWRefreshViewDelegate {
    OBJC_CLASS(LWRefreshView, UIView)
public:
    // Run when a refresh or a load starts; receives the view itself.
    using RefreshingHandler = std::function<void(const std::shared_ptr<LWRefreshView>& view)>;

    LWRefreshView() = default;
    ~LWRefreshView() override;

    // Second step of creation (the families take the arguments over and
    // set every property themselves); false refuses the arguments. The
    // base accepts anything and sets nothing.
    virtual bool initWithScrollView(const std::shared_ptr<UIScrollView>& scrollView, long direction,
                                    bool followScrollView, CGFloat followDistance);
    bool initWithScrollView(const std::shared_ptr<UIScrollView>& scrollView, long direction, bool followScrollView) {
        return initWithScrollView(scrollView, direction, followScrollView, 0);
    }

    // Hooks of the families; nothing in the base.
    virtual void startRefresh(bool animated) {}
    virtual void endRefresh(bool animated) {}
    // Called once during creation for the look to build its subviews.
    virtual void loadSubViews() {}
    virtual void addRefreshingHandler(RefreshingHandler handler) {}

    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }
    void setScrollView(const std::shared_ptr<UIScrollView>& scrollView) { scrollView_ = scrollView; }
    bool refreshEnabled() const { return refreshEnabled_; }
    virtual void setRefreshEnabled(bool enabled) { refreshEnabled_ = enabled; }
    const RefreshingHandler& refreshingHandler() const { return refreshingHandler_; }
    void setRefreshingHandler(RefreshingHandler handler) { refreshingHandler_ = std::move(handler); }
    long refreshDirection() const { return refreshDirection_; }
    void setRefreshDirection(long direction) { refreshDirection_ = direction; }
    const std::shared_ptr<MSPullToRefreshController>& msRefreshController() const { return msRefreshController_; }
    void setMsRefreshController(std::shared_ptr<MSPullToRefreshController> c) { msRefreshController_ = std::move(c); }
    bool followScrollView() const { return followScrollView_; }
    void setFollowScrollView(bool follow) { followScrollView_ = follow; }
    CGFloat followDistance() const { return followDistance_; }
    void setFollowDistance(CGFloat distance) { followDistance_ = distance; }
    UIEdgeInsets originalContentInset() const { return originalContentInset_; }
    // Stores the base inset and re-assigns the scroll view's content size,
    // so that the family places itself again with it at once.
    virtual void setOriginalContentInset(UIEdgeInsets insets);
    bool originalContentInsetSetted() const { return originalContentInsetSetted_; }
    void setOriginalContentInsetSetted(bool setted) { originalContentInsetSetted_ = setted; }

    // Adds the view to the scroll view and follows its content size: every
    // change runs contentSizeChanged (the observation holds the view weakly
    // and ends with it).
    void addRefreshViewToScrollView(const std::shared_ptr<UIScrollView>& scrollView);
    // The family's placing of itself whenever the content size changes.
    virtual void contentSizeChanged() {}
    // Whether an engine call is meant for this view: its engine and its edge.
    // Logs "<family>: Wrong parameters in delegate methods." when not.
    bool checkControllerDirection(MSPullToRefreshController* controller, long direction) const;

protected:
    // Assigns the scroll view its own content size again, so the family
    // places itself at once.
    void reassignContentSize();
    // Makes the view (a family that is an engine delegate) the delegate of
    // its edge on the scroll view's engine, made and attached when the
    // scroll view has none.
    void bindToEngine(const std::shared_ptr<UIScrollView>& scrollView, long direction);
    // Runs the refreshing handler (a copy: it may replace itself) with the view.
    void runRefreshingHandler();
    // The family's name in its log lines.
    virtual const char* familyName() const { return "LWRefreshView"; }

private:
    void stopObservingContentSize();

    std::weak_ptr<UIScrollView> observedScrollView_;
    NSObject::ObservationToken contentSizeObservation_ = 0;
    std::weak_ptr<UIScrollView> scrollView_;
    bool refreshEnabled_ = false;
    RefreshingHandler refreshingHandler_;
    long refreshDirection_ = 0;
    std::shared_ptr<MSPullToRefreshController> msRefreshController_;
    bool followScrollView_ = false;
    CGFloat followDistance_ = 0;
    UIEdgeInsets originalContentInset_{};
    bool originalContentInsetSetted_ = false;
};
