// Decides, every half second of server time, whether the game-tab guide and
// the game-tab icon should show: only inside the [startTime, endTime] window
// (milliseconds since 1970), the guide only until the game page has once
// come up inside the window (remembered in user defaults).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Dispatch/Dispatch.h"
#include "Runtime/Runtime.h"

inline const std::string kQVTabBarGifManagerGuideDismissed = "kQVTabBarGifManagerGuideDismissed";

class QVTabBarGifManager : public NSObject {
    OBJC_CLASS(QVTabBarGifManager, NSObject)
public:
    QVTabBarGifManager();
    ~QVTabBarGifManager() override;

    void startTimer();
    void stopTimer();
    void makeUnrealNameGuideShow(bool show);
    void makeXiaoXiuPageShow(bool show);
    void checkShowOrNotWithXiaoXiuPageShowUnrealNameShow(bool xiaoXiuPageShow, bool unrealNameShow);

    bool unrealNameShow = true;
    bool xiaoXiuPageShow = false;
    bool isRightTime = false;
    bool guideDismissed = false;
    int64_t startTime = 0;
    int64_t endTime = 0;
    std::function<void(bool)> showGuideCallBack;
    std::function<void(bool)> showIconCallBack;
    std::shared_ptr<NSTimer> timer;
};
