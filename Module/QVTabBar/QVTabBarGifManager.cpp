/*
 * Turns server time and two page flags into show or hide calls for a guide and an icon. The timer
 * and both setters end in the same check, which calls back only when the page, the bubble or the
 * window state differs from the stored one, and stores the new state last. startTimer needs the
 * manager to be owned by a shared_ptr already, because it calls shared_from_this.
 */
#include "QVTabBar/QVTabBarGifManager.h"

#include <cmath>

#include "Foundation/NSUserDefaults.h"
#include "QVNetworking/QVNetTimeManager.h"

OBJC_REGISTER(QVTabBarGifManager);

QVTabBarGifManager::QVTabBarGifManager()
    : guideDismissed(NSUserDefaults::standardUserDefaults()->boolForKey(kQVTabBarGifManagerGuideDismissed)) {}

QVTabBarGifManager::~QVTabBarGifManager() { stopTimer(); }

void QVTabBarGifManager::startTimer() {
    // Any earlier timer is stopped first, so a repeated start never leaves two running.
    stopTimer();
    // The timer's block holds a weak pointer, so a running timer does not keep the manager from
    // being destroyed.
    std::weak_ptr<QVTabBarGifManager> weak = std::static_pointer_cast<QVTabBarGifManager>(shared_from_this());
    timer = NSTimer::scheduledTimerWithTimeInterval(0.5, true, [weak](const std::shared_ptr<NSTimer>&) {
        // A tick passes the stored flags back in, so only entering or leaving the time window can
        // make it call back.
        if (auto self = weak.lock()) self->checkShowOrNotWithXiaoXiuPageShowUnrealNameShow(self->xiaoXiuPageShow, self->unrealNameShow);
    });
    // Runs the first check at once instead of half a second later.
    timer->fire();
}

void QVTabBarGifManager::stopTimer() {
    if (timer) timer->invalidate();
    timer.reset();
}

void QVTabBarGifManager::makeUnrealNameGuideShow(bool show) {
    checkShowOrNotWithXiaoXiuPageShowUnrealNameShow(xiaoXiuPageShow, show);
}

void QVTabBarGifManager::makeXiaoXiuPageShow(bool show) { checkShowOrNotWithXiaoXiuPageShowUnrealNameShow(show, unrealNameShow); }

void QVTabBarGifManager::checkShowOrNotWithXiaoXiuPageShowUnrealNameShow(bool pageShow, bool bubbleShow) {
    const auto now = static_cast<int64_t>(std::trunc(QVNetTimeManager::shareManager()->currentTimeInterVal() * 1000));
    // Both ends count as inside. With start 1000 and end 2000, the times 1000 and 2000 are in and
    // 2001 is out.
    const bool rightTime = startTime <= now && now <= endTime;
    bool dismissed = guideDismissed;
    if (!dismissed && !bubbleShow && pageShow) {
        // Only the change from hidden to shown inside the window dismisses the guide. A page that
        // was already up when the window opened does not.
        if (rightTime && !xiaoXiuPageShow) {
            // The game page has just come up inside the window: the guide has done its job.
            auto defaults = NSUserDefaults::standardUserDefaults();
            defaults->setBool(true, kQVTabBarGifManagerGuideDismissed);
            defaults->synchronize();
            guideDismissed = true;
            dismissed = true;
        } else {
            dismissed = false;
        }
    }
    if (pageShow != xiaoXiuPageShow || bubbleShow != unrealNameShow || rightTime != isRightTime) {
        // Inside the window with the page hidden and the bubble up, the guide gets false and the
        // icon gets true, since the bubble holds back only the guide. Both callbacks run before
        // the fields below are updated.
        if (showGuideCallBack) showGuideCallBack(rightTime && !pageShow && !dismissed && !bubbleShow);
        if (showIconCallBack) showIconCallBack(rightTime && !pageShow);
    }
    xiaoXiuPageShow = pageShow;
    unrealNameShow = bubbleShow;
    isRightTime = rightTime;
}
