// A namespace for scripts in a web view. Scripts of one world see the page's
// document (its DOM is shared) but not the globals, prototypes or functions
// of scripts in another world: what a page's own scripts change in theirs
// never reaches a script of a named world, and a message handler added for
// a named world can be posted to only by that world's scripts.
#pragma once

#include <memory>
#include <string>

#include "Runtime/NSObject.h"

class WKContentWorld : public NSObject {
    OBJC_CLASS(WKContentWorld, NSObject)
public:
    // The world of the page's own scripts.
    static std::shared_ptr<WKContentWorld> pageWorld();
    // The world of that name (one object per name; "" is the page world).
    static std::shared_ptr<WKContentWorld> worldWithName(const std::string& name);

    // "" for the page world.
    const std::string& name() const { return name_; }
    bool kvIsPageWorld() const { return name_.empty(); }

    explicit WKContentWorld(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};
