// The end marker of what a web page has sent so far, for tests that show
// something did not happen (no reply, no further request, no second
// message): a script's round trip through the page's process, since the
// messages, navigation questions and load reports the page sent before the
// script come back before its answer, then the main loop run until idle so
// that they are delivered and handled. No time-out stands in for the proof.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "Dispatch/RunLoop.h"
#include "WebKit/WKWebView.h"

namespace kvtest {

// False when the script's answer did not come within `seconds` (real time).
inline bool settlePage(WKWebView& view, double seconds = 20) {
    auto answered = std::make_shared<bool>(false);
    view.evaluateJavaScript("0", [answered](const nlohmann::json&, const NSErrorPtr&) { *answered = true; });
    const bool ok = RunLoop::main().runUntil([&] { return *answered; }, seconds);
    RunLoop::main().runUntilIdle();
    return ok;
}

}  // namespace kvtest
