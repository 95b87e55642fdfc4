// One page of a web view's history.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSURL.h"
#include "Runtime/NSObject.h"

// Holds the two addresses and the title of a history entry, all fixed at construction: there are
// accessors but no setters, so a changed title needs a new item. The accessors return references
// into the item, valid only while it lives.
class WKBackForwardListItem : public NSObject {
    OBJC_CLASS(WKBackForwardListItem, NSObject)
public:
    WKBackForwardListItem(std::shared_ptr<NSURL> url, std::string title, std::shared_ptr<NSURL> initialURL)
        : url_(std::move(url)), title_(std::move(title)), initialURL_(std::move(initialURL)) {}

    const std::shared_ptr<NSURL>& URL() const { return url_; }
    const std::string& title() const { return title_; }
    // The URL first asked for, before redirects.
    const std::shared_ptr<NSURL>& initialURL() const { return initialURL_; }

private:
    std::shared_ptr<NSURL> url_;
    std::string title_;
    std::shared_ptr<NSURL> initialURL_;
};
