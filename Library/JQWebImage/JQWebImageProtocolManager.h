// Where a failed image load can be reported: one weakly held delegate.
#pragma once

#include <memory>
#include <mutex>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

// A delegate takes failed loads through disposeError and says through respondsToDisposeError
// whether it does so; the manager below hands it to whoever reports.
class JQWebImageProtocol {
public:
    virtual ~JQWebImageProtocol() = default;
    // Optional.
    virtual bool respondsToDisposeError() const { return false; }
    virtual void disposeError(const NSErrorPtr& error, const std::shared_ptr<NSURL>& url) {}
};

class JQWebImageProtocolManager {
public:
    static std::shared_ptr<JQWebImageProtocolManager> instance();
    void registerDelegate(const std::shared_ptr<JQWebImageProtocol>& delegate);
    std::shared_ptr<JQWebImageProtocol> webImageDelegate() const;

private:
    mutable std::mutex mutex_;
    // Weak, so whoever registers must keep the delegate alive.
    std::weak_ptr<JQWebImageProtocol> delegate_;
};
