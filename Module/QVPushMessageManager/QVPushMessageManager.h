// The process-wide holder of one callback through which the web message
// centre tells the home bar that no unread message is left. One slot: a new
// block replaces the old; an empty one clears it. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "Runtime/Runtime.h"

class QVPushMessageManager : public NSObject {
    OBJC_CLASS(QVPushMessageManager, NSObject)
public:
    using AllReadStatusCallBack = std::function<void(bool allRead)>;

    // Created once, also under concurrent first calls.
    static std::shared_ptr<QVPushMessageManager> instance();

    const AllReadStatusCallBack& allReadStatusCallBack() const { return callBack_; }
    void setAllReadStatusCallBack(AllReadStatusCallBack block) { callBack_ = std::move(block); }

private:
    AllReadStatusCallBack callBack_;
};
