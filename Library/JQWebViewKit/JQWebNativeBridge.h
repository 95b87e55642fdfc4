// What a page bridge is made of, held together: the web view (weak), the
// page-bridge message library's object and its handlers. Data only.
#pragma once

#include <memory>
#include <vector>

#include "Runtime/Runtime.h"
#include "WebKit/WKWebView.h"

class JQWebNativeBridge : public NSObject {
    OBJC_CLASS(JQWebNativeBridge, NSObject)
public:
    std::weak_ptr<WKWebView> webView;
    std::shared_ptr<NSObject> wkbridge;
    std::vector<std::shared_ptr<NSObject>> handlers;
};
