#include "WebKit/WKWebView.h"

#include <mutex>

#include "Dispatch/Dispatch.h"

OBJC_REGISTER(WKWebView);

namespace {

struct EvaluatorSlot {
    std::mutex mutex;
    WKScriptEvaluator evaluator;
};

EvaluatorSlot& slot() {
    static EvaluatorSlot s;
    return s;
}

NSErrorPtr scriptError(long code, const std::string& description) {
    return NSError::errorWithDomain(WKErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

}  // namespace

WKWebView::WKWebView() = default;

WKWebView::WKWebView(CGRect frame) : UIView(frame) {}

void WKWebView::kvSetScriptEvaluator(WKScriptEvaluator evaluator) {
    EvaluatorSlot& s = slot();
    std::lock_guard lock(s.mutex);
    s.evaluator = std::move(evaluator);
}

WKScriptEvaluator WKWebView::kvScriptEvaluator() {
    EvaluatorSlot& s = slot();
    std::lock_guard lock(s.mutex);
    return s.evaluator;
}

void WKWebView::evaluateJavaScript(const std::string& script, WKScriptCompletionHandler completionHandler) {
    // The queued work does not keep the view alive: a view released before
    // the loop reaches the script has nothing to run it in.
    std::weak_ptr<NSObject> weakSelf = weak_from_this();
    dispatch_async(dispatch_get_main_queue(), [weakSelf, script, completion = std::move(completionHandler)]() mutable {
        auto self = std::dynamic_pointer_cast<WKWebView>(weakSelf.lock());
        if (!self) {
            if (completion) completion(nullptr, scriptError(WKErrorWebViewInvalidated, "The web view was invalidated"));
            return;
        }
        WKScriptEvaluator evaluator = kvScriptEvaluator();
        if (!evaluator) {
            if (completion) completion(nullptr, scriptError(WKErrorUnknown, "No script engine is available"));
            return;
        }
        evaluator(*self, script, std::move(completion));
    });
}
