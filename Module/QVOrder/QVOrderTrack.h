// The order road's failure events: placing (apply-pay), composing (checkout)
// and paying. Only failures are recorded, as {"status": "false",
// "errorMsg": …} under "special_<type>_<step>".
//
// Events go to the recorder installed with setRecorder (the statistics
// engine's recordEvent:parameters:, installed by the "Statistics" launch
// module). Without one every event is dropped; tests install a recorder to
// see them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.h"

class NSURLSessionDataTask;

using QVOrderTrackRecorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;

class QVOrderTrack {
public:
    // 0 placeorder, 1 composeorder.
    static void trackComposeWithType(long type, bool success, const std::optional<std::string>& msg,
                                     const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);
    static void trackSubmitWithType(long type, bool success, const std::optional<std::string>& msg,
                                    const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);
    static void trackPayWithType(long type, bool success, const std::optional<std::string>& msg,
                                 const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);
    static void trackComposeAddressWithSuccess(bool success, const std::optional<std::string>& msg,
                                               const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);
    static void trackComposeOrderPayWithSuccess(bool success, const std::optional<std::string>& msg,
                                                const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);
    static void trackWithEvent(const std::string& event, bool success, const std::optional<std::string>& msg,
                               const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);

    // "biz error,code = N" for the business codes, "http error,code = S"
    // with the HTTP status, "network error"; "" without a task or error.
    static std::string errorMsgOfTask(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);
    static std::string descFor(long type);

    static void setRecorder(QVOrderTrackRecorder recorder);
};
