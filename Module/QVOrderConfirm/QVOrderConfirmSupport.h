// What both order confirmation screens share: the "QVOrder" bundle's
// images, and the one table that turns a request failure into a toast.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.h"
#include "UIKit/UIImage.h"

class NSURLSessionDataTask;
class UIView;

// An image of the "QVOrder" resource bundle; nullptr when there is none.
std::shared_ptr<UIImage> QVOrderImage(const std::string& name);

inline constexpr const char* kQVOrderBusyText = "当前下单人数较多，请稍后再试";
inline constexpr const char* kQVOrderOfflineText = "未检测到网络信号";

// Shows a request failure on the view by the order screens' table and reports
// it to the crash-reporting kit. `showsSoldOutMessage` adds 4031 to the codes
// whose server message is shown (the checkout). A null error does nothing.
// Answers whether the error was handled.
bool QVOrderShowCustomError(const std::shared_ptr<UIView>& view, const NSErrorPtr& error,
                            const std::shared_ptr<NSURLSessionDataTask>& task, bool showsSoldOutMessage);
// The caller's part of a failure event: the server's own code when the
// event's error part does not carry it (a business code outside the tracked
// list shows only the HTTP status), so every failure is recorded with it.
std::optional<std::string> QVOrderTrackDetail(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);

// Toast "未检测到网络信号" when the network is not reachable.
void QVOrderNetOffLineCheck(const std::shared_ptr<UIView>& view);

// Ordinary statistics events of the confirm screens ("show_…", "click_…").
// They go to the recorder installed with setRecorder (the statistics
// engine's recordEvent:parameters: once it exists); without one they are dropped.
class QVOrderConfirmStatistics {
public:
    using Recorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;
    static void recordEvent(const std::string& event, const nlohmann::json& parameters = nullptr);
    static void setRecorder(Recorder recorder);
};

// Percent-encodes a server id for a page address's query value.
std::string QVOrderQueryValue(const std::string& value);
// The H5 pages the order screens open.
std::string QVOrderDetailPageURL(const std::string& orderId);
std::string QVOrderListPageURL(const std::string& status);
std::string QVOrderPayResultPageURL();
