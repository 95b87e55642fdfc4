/*
 * Hands out script worlds from one process-wide table, so that asking twice for a name gives the
 * same object and worlds can be compared by pointer.
 */
#include "WebKit/WKContentWorld.h"

#include <map>
#include <mutex>

OBJC_REGISTER(WKContentWorld);

std::shared_ptr<WKContentWorld> WKContentWorld::pageWorld() { return worldWithName(""); }

std::shared_ptr<WKContentWorld> WKContentWorld::worldWithName(const std::string& name) {
    static std::mutex mutex;
    // Allocated once and not freed, so the table stays usable while other statics are destroyed at
    // exit.
    static auto* worlds = new std::map<std::string, std::shared_ptr<WKContentWorld>>;
    std::lock_guard lock(mutex);
    // For a new name operator[] inserts a null pointer, which the next line fills while the lock
    // is still held.
    auto& world = (*worlds)[name];
    if (!world) world = std::make_shared<WKContentWorld>(name);
    return world;
}
