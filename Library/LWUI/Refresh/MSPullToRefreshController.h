// The pull-to-refresh engine of one scroll view. It watches the content
// offset, measures how far the content is pulled past each of the four
// edges and tells that edge's delegate when the pull passes the edge's
// threshold, when the user lets go past it (the refresh starts and the
// content inset grows to keep the refresh area on screen) or, for an edge
// in edge mode, when scrolling comes near the end of the content. When the
// owner finishes a refresh the inset is animated back.
//
// The engine knows nothing about looks: refresh views are its delegates and
// supply the distances. One engine serves one scroll view (see
// UIScrollView+MSPullToRefresh.h); the refresh views own it, the scroll
// view only points at it weakly.
#pragma once

#include <array>
#include <memory>

#include "LWUI/Refresh/MSPullToRefreshDelegate.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIScrollView.h"

// Refresh modes as stored per edge.
inline constexpr long MSRefreshModeEdge = 0;     // notices when the content end comes near
inline constexpr long MSRefreshModeRelease = 1;  // arms past the threshold, starts on release

class MSPullToRefreshController : public NSObject {
    OBJC_CLASS(MSPullToRefreshController, NSObject)
public:
    // Registers the delegate for the direction and starts observing the
    // scroll view's content offset. nullptr (with an error log) when the
    // scroll view or the delegate is missing. The engine does not attach
    // itself to the scroll view; see lw_setMSPullToRefreshController.
    static std::shared_ptr<MSPullToRefreshController> create(const std::shared_ptr<UIScrollView>& scrollView,
                                                             const std::shared_ptr<MSPullToRefreshDelegate>& delegate,
                                                             long direction);
    MSPullToRefreshController() = default;
    ~MSPullToRefreshController() override;

    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }

    // Delegates are held weakly; directions outside 0...3 have none.
    std::shared_ptr<MSPullToRefreshDelegate> delegateWithDirection(long direction) const;
    void setDelegateWithDirection(const std::shared_ptr<MSPullToRefreshDelegate>& delegate, long direction);
    std::shared_ptr<MSPullToRefreshDelegate> topDelegate() const { return delegateWithDirection(0); }
    void setTopDelegate(const std::shared_ptr<MSPullToRefreshDelegate>& d) { setDelegateWithDirection(d, 0); }
    std::shared_ptr<MSPullToRefreshDelegate> leftDelegate() const { return delegateWithDirection(1); }
    void setLeftDelegate(const std::shared_ptr<MSPullToRefreshDelegate>& d) { setDelegateWithDirection(d, 1); }
    std::shared_ptr<MSPullToRefreshDelegate> bottomDelegate() const { return delegateWithDirection(2); }
    void setBottomDelegate(const std::shared_ptr<MSPullToRefreshDelegate>& d) { setDelegateWithDirection(d, 2); }
    std::shared_ptr<MSPullToRefreshDelegate> rightDelegate() const { return delegateWithDirection(3); }
    void setRightDelegate(const std::shared_ptr<MSPullToRefreshDelegate>& d) { setDelegateWithDirection(d, 3); }

    // Trigger modes 0 and 1 store edge mode, 2 stores release mode; other
    // values are ignored.
    void setRefreshModeDirection(long mode, long direction);

    // Starts a release-mode edge from code (always animated over 0.25 s;
    // the flag is kept for callers). Edge-mode edges are left alone. Start
    // an edge only when it is not already refreshing.
    void startRefreshingDirection(long direction, const std::shared_ptr<MSPullToRefreshDelegate>& delegate,
                                  bool animated = false);
    // Asks to end the edge's refresh; it runs once the start animation has
    // ended and the user no longer holds the content past the refresh area.
    void finishRefreshingDirection(long direction, bool animated = false);

    unsigned refreshableDirections() const { return refreshableDirections_; }
    void setRefreshableDirections(unsigned mask) { refreshableDirections_ = mask; }
    unsigned refreshingDirections() const { return refreshingDirections_; }
    void setRefreshingDirections(unsigned mask) { refreshingDirections_ = mask; }
    // Per-edge state (direction 0...3).
    long refreshMode(long direction) const { return refreshMode_.at(index(direction)); }
    bool insetAnimationFinished(long direction) const { return insetAnimationFinished_.at(index(direction)); }
    bool logicRefreshFinished(long direction) const { return logicRefreshFinished_.at(index(direction)); }
    bool canFinish(long direction) const { return canFinish_.at(index(direction)); }
    UIEdgeInsets originalContentInsets(long direction) const { return originalContentInsets_.at(index(direction)); }

    // Runs the offset check of every edge whose delegate can refresh; called
    // for each change of the observed content offset.
    void contentOffsetChanged();

private:
    struct Engagement {
        UIEdgeInsets refreshingInsets{};
        bool canEngage = false;
        bool reachesEdge = false;
        double percent = 0;
    };
    static size_t index(long direction) { return static_cast<size_t>(direction); }
    static bool validDirection(long direction) { return direction >= 0 && direction <= 3; }
    void checkOffsetsForDirection(long direction, MSPullToRefreshDelegate& delegate);
    void judgeCanFinish(long direction);
    Engagement calculateCanEngage(long direction, MSPullToRefreshDelegate& delegate);
    void adjustContentInset(UIEdgeInsets insets, long direction);
    CGRect visibleBounds() const;
    CGRect presentationBounds() const;

    std::weak_ptr<UIScrollView> scrollView_;
    unsigned refreshableDirections_ = 0;
    unsigned refreshingDirections_ = 0;
    std::array<long, 4> refreshMode_{1, 1, 1, 1};
    std::array<bool, 4> insetAnimationFinished_{};
    std::array<bool, 4> logicRefreshFinished_{};
    std::array<bool, 4> canFinish_{};
    std::array<UIEdgeInsets, 4> originalContentInsets_{};
    std::array<std::weak_ptr<MSPullToRefreshDelegate>, 4> delegates_;
    NSObject::ObservationToken offsetObservation_ = 0;
};
