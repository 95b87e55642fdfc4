// The feedback of any view (the host): loading, load error with retry,
// empty state, the big, dot, queueing and uploading overlays, the busy
// overlay with progressive loading, and toasts. A host owns at most one
// feedback view of each kind, made on first use and reused by every later
// call; hiding takes a view out of the tree but keeps it for the next show
// (only the uploading view is dropped). Full-size views follow the host's
// size and centre by constraints renewed each time they are fetched.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "JQUI/Feedback/JQBigLoadingView.h"
#include "JQUI/Feedback/JQControllerImageUploadingView.h"
#include "JQUI/Feedback/JQDotBigLoadingView.h"
#include "JQUI/Feedback/JQEmptyView.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "JQUI/Feedback/JQQueuingLoadingView.h"
#include "Foundation/NSError.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

// Keys of the per-host slots.
extern const char* const kLoadingViewKey;
extern const char* const kBigLoadingViewKey;
extern const char* const kDotBigLoadingViewKey;
extern const char* const kQueuingLoadingViewKey;
extern const char* const kImageUploadingViewKey;
extern const char* const kEmptyViewKey;
extern const char* const kRetryBlockKey;
extern const char* const kToastQueueKey;

using JQRetryBlock = std::function<void()>;

// ---------------------------------------------------------------- fetching (made on first use)
std::shared_ptr<JQLoadingView> jq_getLoadingView(const std::shared_ptr<UIView>& host);
std::shared_ptr<JQBigLoadingView> jq_getBigLoadingView(const std::shared_ptr<UIView>& host);
std::shared_ptr<JQDotBigLoadingView> jq_getDotBigLoadingView(const std::shared_ptr<UIView>& host);
std::shared_ptr<JQQueuingLoadingView> jq_getQueuingLoadingView(const std::shared_ptr<UIView>& host);
std::shared_ptr<JQControllerImageUploadingView> jq_getImageUploadingView(const std::shared_ptr<UIView>& host);
std::shared_ptr<JQEmptyView> jq_getEmptyView(const std::shared_ptr<UIView>& host);

// ---------------------------------------------------------------- loading view
void _jq_showLoadingView(const std::shared_ptr<UIView>& host);
// The spinner over the host's content (clear background).
void jq_showLoading(const std::shared_ptr<UIView>& host);
// The spinner on an opaque light grey sheet.
void jq_showWhiteLoading(const std::shared_ptr<UIView>& host);
void jq_hideLoading(const std::shared_ptr<UIView>& host);
// The spinner 50 points below the middle.
void jq_showActivityOnTopPosition(const std::shared_ptr<UIView>& host);
// Loading, big and dot loading views; the other overlays stay.
void jq_hideAllLoading(const std::shared_ptr<UIView>& host);

// ---------------------------------------------------------------- load error and retry
// Shows the loading view in an error state (3, network, becomes 2 unless
// the network is not reachable) and keeps the retry callback (empty clears
// it). A tap on the error state runs it after turning back to the spinner.
std::shared_ptr<JQLoadingView> jq_showLoadErrorWithLoadingViewStateRetryBlock(const std::shared_ptr<UIView>& host,
                                                                             unsigned long long state,
                                                                             JQRetryBlock retry);
std::shared_ptr<JQLoadingView> jq_showLoadErrorWithNetworkErrorRetryBlock(const std::shared_ptr<UIView>& host,
                                                                         const NSErrorPtr& error, JQRetryBlock retry);
// The host's answer to the loading view's tap: spinner on the light grey
// sheet, then the stored retry callback.
void loadingViewReload(const std::shared_ptr<UIView>& host);
// Whether the HTTP client's reachability monitor reports no network (an
// unknown status, or a monitor not started, counts as reachable).
bool JQNetworkIsNotReachable();

// ---------------------------------------------------------------- empty state
std::shared_ptr<JQEmptyView> jq_showEmptyWithImageText(const std::shared_ptr<UIView>& host,
                                                      const std::shared_ptr<UIImage>& image, const std::string& text);
std::shared_ptr<JQEmptyView> jq_showEmptyWithImageScaleText(const std::shared_ptr<UIView>& host,
                                                           const std::shared_ptr<UIImage>& image, double scale,
                                                           const std::string& text);
void jq_hideEmptyView(const std::shared_ptr<UIView>& host);

// ---------------------------------------------------------------- big, dot, queueing, uploading
void jq_showBigLoadingWithText(const std::shared_ptr<UIView>& host, const std::optional<std::string>& text);
void jq_hideBigLoading(const std::shared_ptr<UIView>& host);
bool jq_hasBigLoading(const UIView& host);
void jq_showDotBigLoadingWithImageAndText(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIImage>& image,
                                         const std::optional<std::string>& text);
void jq_showDotBigLoadingWithText(const std::shared_ptr<UIView>& host, const std::optional<std::string>& text);
void jq_hideDotBigLoading(const std::shared_ptr<UIView>& host);
bool jq_hasDotBigLoading(const UIView& host);
void jq_showQueuingLoadingWithText(const std::shared_ptr<UIView>& host, const std::optional<std::string>& text);
void jq_hideQueuingLoading(const std::shared_ptr<UIView>& host);
void jq_showImageUploadingView(const std::shared_ptr<UIView>& host);
void jq_hideImageUploadingView(const std::shared_ptr<UIView>& host);

// ---------------------------------------------------------------- busy overlay and progressive loading
// The busy overlay (made on first read, not added): the "system_busy"
// animation over "正在拼命加载…".
std::shared_ptr<UIView> loadingView(const std::shared_ptr<UIView>& host);
void setLoadingView(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& view);
// Non-zero: the overlay on top and shown; zero: hidden (it stays in the tree).
void setLoadingState(const std::shared_ptr<UIView>& host, unsigned long long state);
// The spinner; with false, after 2 s of waiting it gives way to the busy overlay.
void jq_showProgressive(const std::shared_ptr<UIView>& host, bool immediately);
void jq_showProgressive(const std::shared_ptr<UIView>& host);
void jq_hideProgressive(const std::shared_ptr<UIView>& host, bool immediately);
void jq_hideProgressive(const std::shared_ptr<UIView>& host);
std::shared_ptr<NSTimer> requestTimer(const UIView& host);
void setRequestTimer(const std::shared_ptr<UIView>& host, const std::shared_ptr<NSTimer>& timer);
bool showProgressive(const UIView& host);
void setShowProgressive(const std::shared_ptr<UIView>& host, bool value);

// ---------------------------------------------------------------- toasts (2 s at the host's centre)
void showToastWithText(const std::shared_ptr<UIView>& host, const std::string& text);
void showIconToastWithText(const std::shared_ptr<UIView>& host, unsigned long long type, const std::string& text);
void showSucToastWithText(const std::shared_ptr<UIView>& host, const std::string& text);
void showFailToastWithText(const std::shared_ptr<UIView>& host, const std::string& text);
void showInfoToastWithText(const std::shared_ptr<UIView>& host, const std::string& text);
// The message when it is a non-empty text; with no usable text no toast is
// shown (an empty box tells the user nothing).
void showErrorToastwithErrorMsg(const std::shared_ptr<UIView>& host, const std::optional<std::string>& message);
void showErrorToastwithErrorMsgAndDefaultErrorMsg(const std::shared_ptr<UIView>& host,
                                                  const std::optional<std::string>& message,
                                                  const std::optional<std::string>& defaultMessage);
// "网络异常，请检查后重试" for a network failure (jq_networkTimeout); other
// errors show no toast.
void showErrorToastwithNetworkError(const std::shared_ptr<UIView>& host, const NSErrorPtr& error);
// True for the URL loading errors of a network that failed or timed out.
bool jq_networkTimeout(const NSError& error);
// Shows the text after the toasts already queued on this host, one every
// fade + 2 + 0.3 seconds.
void queuedShowToastWithText(const std::shared_ptr<UIView>& host, const std::string& text);
// The host's queued texts, the one on screen first.
std::shared_ptr<std::vector<std::string>> toastQueue(const std::shared_ptr<UIView>& host);
void setToastQueue(const std::shared_ptr<UIView>& host, std::shared_ptr<std::vector<std::string>> queue);
void followOn(const std::shared_ptr<UIView>& host);

inline constexpr double JQToastDuration = 2.0;
