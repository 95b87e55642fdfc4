// Notifications, posted synchronously on the posting thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSError.h"  // UserInfo
#include "Runtime/Runtime.h"

struct NSNotification {
    std::string name;
    id object;
    UserInfo userInfo;
};

using NSNotificationBlock = std::function<void(const NSNotification&)>;

class NSNotificationCenter : public NSObject {
    OBJC_CLASS(NSNotificationCenter, NSObject)
public:
    NSNotificationCenter();
    ~NSNotificationCenter() override;
    static std::shared_ptr<NSNotificationCenter> defaultCenter();

    // Calls callback for notifications named `name` ("" = any name) whose
    // object is `object` (compared by identity; nullptr = any object).
    // The observer is held weakly: once it is gone its entries are skipped
    // and pruned. Registering twice delivers twice, as the platform does.
    // A nullptr observer is ignored.
    void addObserver(const id& observer, NSNotificationBlock callback, const std::string& name, const id& object);

    // Registers a block and answers the token that stands for it; the center
    // keeps the token until removeObserver(token). With a queue the block is
    // queued there with dispatch_async (run at once when the queue is the
    // main queue and the poster is the main thread); with nullptr it runs on
    // the posting thread.
    id addObserverForName(const std::string& name, const id& object, const dispatch_queue_t& queue,
                          NSNotificationBlock block);

    // Removes every registration of observer (or of a token).
    void removeObserver(const id& observer);
    // Removes the registrations of observer for that name ("" = every name)
    // and object (nullptr = every object).
    void removeObserver(const id& observer, const std::string& name, const id& object);

    // Delivers to the matching observers in registration order before
    // returning. Observers added during the post do not get it; observers
    // removed during the post and not yet called do not get it either.
    // Safe from any thread; callbacks run without the center's lock held.
    void postNotificationName(const std::string& name, const id& object = nullptr, UserInfo userInfo = {});
    void postNotification(const NSNotification& notification);

private:
    struct Entry;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    void pruneLocked(std::vector<std::shared_ptr<Entry>>& graveyard);
};
