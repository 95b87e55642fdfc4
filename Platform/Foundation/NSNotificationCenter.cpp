/*
 * Keeps a list of registrations and delivers each posted notification to the ones that match. Both
 * ways of adding append a shared Entry under mutex_, while a post copies the matching entries
 * under the lock and calls them after releasing it. Observers are held weakly, so adding and
 * posting first prune entries whose observer is gone. Removal also sets a flag on the entry, which
 * reaches posts and queued blocks that already hold it.
 */
#include "Foundation/NSNotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace {

// Stands for a block registered with addObserverForName.
class KVNotificationObserverToken : public NSObject {
    OBJC_CLASS(KVNotificationObserverToken, NSObject)
};

}  // namespace

struct NSNotificationCenter::Entry {
    std::weak_ptr<NSObject> observer;
    id token;  // keeps a block registration's token alive until removed
    NSNotificationBlock callback;
    std::string name;  // "" = any
    bool anyObject = true;
    std::weak_ptr<NSObject> object;
    dispatch_queue_t queue;
    // Atomic because posts and queued blocks read it without mutex_, while removal and pruning set
    // it under the lock.
    std::atomic<bool> removed{false};

    bool matches(const std::string& noteName, const NSObject* noteObject) const {
        if (!name.empty() && name != noteName) return false;
        if (anyObject) return true;
        // A filter object that has died locks to null and matches nothing, not even a notification
        // posted without an object.
        const id filter = object.lock();
        return filter && filter.get() == noteObject;
    }
};

NSNotificationCenter::NSNotificationCenter() = default;
NSNotificationCenter::~NSNotificationCenter() = default;

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
    // Never destroyed: screens held by other statics are torn down at exit
    // and still remove their observers.
    static const auto* center = new std::shared_ptr<NSNotificationCenter>(std::make_shared<NSNotificationCenter>());
    return *center;
}

// Dropped entries go to `graveyard` so that their blocks (and whatever the
// blocks hold) are destroyed after the lock is released.
void NSNotificationCenter::pruneLocked(std::vector<std::shared_ptr<Entry>>& graveyard) {
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (!e->observer.expired()) return false;
        e->removed = true;
        graveyard.push_back(e);
        return true;
    });
}

void NSNotificationCenter::addObserver(const id& observer, NSNotificationBlock callback, const std::string& name,
                                       const id& object) {
    if (!observer || !callback) return;
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->callback = std::move(callback);
    entry->name = name;
    // Kept apart from the weak pointer, which alone could not tell "no filter" from "the filter
    // object is gone".
    entry->anyObject = object == nullptr;
    entry->object = object;
    // Declared before the lock guard and so destroyed after it, as locals go in reverse order. A
    // block's captures may call the center again when they die, which would deadlock under the
    // lock.
    std::vector<std::shared_ptr<Entry>> graveyard;
    std::lock_guard lock(mutex_);
    pruneLocked(graveyard);
    entries_.push_back(std::move(entry));
}

id NSNotificationCenter::addObserverForName(const std::string& name, const id& object, const dispatch_queue_t& queue,
                                            NSNotificationBlock block) {
    if (!block) return nullptr;
    id token = std::make_shared<KVNotificationObserverToken>();
    auto entry = std::make_shared<Entry>();
    entry->observer = token;
    // The entry owns its own observer here, so the registration lives on when the caller drops the
    // returned token, and only removeObserver ends it.
    entry->token = token;
    entry->callback = std::move(block);
    entry->name = name;
    entry->anyObject = object == nullptr;
    entry->object = object;
    entry->queue = queue;
    std::vector<std::shared_ptr<Entry>> graveyard;
    std::lock_guard lock(mutex_);
    pruneLocked(graveyard);
    entries_.push_back(std::move(entry));
    return token;
}

void NSNotificationCenter::removeObserver(const id& observer) { removeObserver(observer, "", nullptr); }

void NSNotificationCenter::removeObserver(const id& observer, const std::string& name, const id& object) {
    if (!observer) return;
    std::vector<std::shared_ptr<Entry>> dropped;  // released after the lock
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
            const id o = e->observer.lock();
            // Entries whose observer is already gone fall through and are dropped too, whatever
            // name and object were asked for.
            if (o && o != observer) return false;
            if (o) {
                if (!name.empty() && e->name != name) return false;
                // Naming an object leaves registrations made for any object in place, just as
                // naming a notification leaves those made for any name.
                if (object && (e->anyObject || e->object.lock() != object)) return false;
            }
            e->removed = true;
            dropped.push_back(e);
            return true;
        });
    }
}

void NSNotificationCenter::postNotificationName(const std::string& name, const id& object, UserInfo userInfo) {
    postNotification(NSNotification{name, object, std::move(userInfo)});
}

void NSNotificationCenter::postNotification(const NSNotification& notification) {
    std::vector<std::shared_ptr<Entry>> snapshot, graveyard;
    {
        std::lock_guard lock(mutex_);
        pruneLocked(graveyard);
        for (const auto& e : entries_)
            if (e->matches(notification.name, notification.object.get())) snapshot.push_back(e);
    }
    for (const auto& e : snapshot) {
        // Checked again for each entry, since an earlier callback of this same post may have
        // removed it.
        if (e->removed) continue;
        const id observer = e->observer.lock();  // keeps it alive for the call
        if (!observer) continue;
        if (e->queue && !(KVIsMainThread() && e->queue == dispatch_get_main_queue())) {
            dispatch_async(e->queue, [e, notification] {
                // Removal can come between queueing and running, so the block looks at the flag
                // once more.
                if (!e->removed) e->callback(notification);
            });
        } else {
            e->callback(notification);
        }
    }
}
