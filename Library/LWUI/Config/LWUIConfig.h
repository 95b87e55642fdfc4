// The widget library's configuration: one shared object with a weak
// delegate (a protocol without methods, for the app to hang its own
// answers on).
#pragma once

#include <memory>
#include <mutex>

#include "Runtime/Runtime.h"

class LWUIConfigDelegate {
public:
    virtual ~LWUIConfigDelegate() = default;
};

class LWUIConfig : public NSObject {
    OBJC_CLASS(LWUIConfig, NSObject)
public:
    // Made once, on first use.
    static std::shared_ptr<LWUIConfig> sharedInstance();

    std::shared_ptr<LWUIConfigDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<LWUIConfigDelegate>& delegate);

private:
    mutable std::mutex mutex_;
    std::weak_ptr<LWUIConfigDelegate> delegate_;
};
