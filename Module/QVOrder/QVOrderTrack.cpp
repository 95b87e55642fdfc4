/*
 * Turns failures of the order flow into events for one process-wide recorder. The step methods
 * only build an event name from the type and the step and pass everything on to trackWithEvent.
 * That one drops successes, joins the text derived from the task and error with the caller's own,
 * and calls the recorder. The recorder slot is shared state, read and replaced under one mutex.
 */
#include "QVOrder/QVOrderTrack.h"

#include <algorithm>
#include <mutex>

#include "Net/NSHTTPURLResponse.h"
#include "Net/NSURLSessionDataTask.h"

namespace {

// Allocated once and never freed, so an event sent while static objects are destroyed at exit
// still finds a live mutex; the recorder slot below follows the same pattern.
std::mutex& recorderMutex() {
    static auto* m = new std::mutex;
    return *m;
}

QVOrderTrackRecorder& recorderSlot() {
    static auto* r = new QVOrderTrackRecorder;
    return *r;
}

// A code outside this list is reported by HTTP status or as a network error, so a new business
// code must be added here to keep its own number in the message.
constexpr long kBusinessCodes[] = {4000, 4810, 4010, 4011, 4012, 4021, 4022, 4030, 4291, 4292, 4293, 4820};

}  // namespace

void QVOrderTrack::setRecorder(QVOrderTrackRecorder recorder) {
    std::lock_guard lock(recorderMutex());
    recorderSlot() = std::move(recorder);
}

// An unknown type gives "", and the event name then has two underscores in a row, as in
// "special__submit".
std::string QVOrderTrack::descFor(long type) {
    if (type == 0) return "placeorder";
    if (type == 1) return "composeorder";
    return "";
}

std::string QVOrderTrack::errorMsgOfTask(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
    if (!task || !error) return "";
    const long code = error->code;
    // Tested before the HTTP status, so error 4010 on a response with status 200 gives "biz
    // error,code = 4010" and not "http error,code = 200".
    if (std::find(std::begin(kBusinessCodes), std::end(kBusinessCodes), code) != std::end(kBusinessCodes)) {
        return "biz error,code = " + std::to_string(code);
    }
    // The cast gives null for a missing or non-HTTP response, which leaves the network text.
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response())) {
        return "http error,code = " + std::to_string(http->statusCode());
    }
    return "network error";
}

void QVOrderTrack::trackWithEvent(const std::string& event, bool success, const std::optional<std::string>& msg,
                                  const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
    if (success) return;
    const std::string errorPart = errorMsgOfTask(task, error);
    const std::string callerPart = msg.value_or("");
    std::string message = errorPart;
    // The comma goes in only between two non-empty parts: "http error,code = 500" and "retry" give
    // "http error,code = 500,retry". With both parts empty the event still goes out with an empty
    // errorMsg.
    if (!errorPart.empty() && !callerPart.empty()) message += ",";
    message += callerPart;
    QVOrderTrackRecorder recorder;
    {
        // The recorder is copied under the lock and called after its release; the mutex is not
        // recursive, so a recorder that itself tracks or calls setRecorder would otherwise
        // deadlock.
        std::lock_guard lock(recorderMutex());
        recorder = recorderSlot();
    }
    if (recorder) recorder(event, {{"status", "false"}, {"errorMsg", message}});
}

void QVOrderTrack::trackComposeWithType(long type, bool success, const std::optional<std::string>& msg,
                                        const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
    trackWithEvent("special_" + descFor(type) + "_compose", success, msg, task, error);
}

void QVOrderTrack::trackSubmitWithType(long type, bool success, const std::optional<std::string>& msg,
                                       const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
    trackWithEvent("special_" + descFor(type) + "_submit", success, msg, task, error);
}

void QVOrderTrack::trackPayWithType(long type, bool success, const std::optional<std::string>& msg,
                                    const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
    trackWithEvent("special_" + descFor(type) + "_paycallback", success, msg, task, error);
}

void QVOrderTrack::trackComposeAddressWithSuccess(bool success, const std::optional<std::string>& msg,
                                                  const std::shared_ptr<NSURLSessionDataTask>& task,
                                                  const NSErrorPtr& error) {
    trackWithEvent("special_" + descFor(1) + "_refreshaddress", success, msg, task, error);
}

void QVOrderTrack::trackComposeOrderPayWithSuccess(bool success, const std::optional<std::string>& msg,
                                                   const std::shared_ptr<NSURLSessionDataTask>& task,
                                                   const NSErrorPtr& error) {
    trackWithEvent("special_" + descFor(1) + "_payorder", success, msg, task, error);
}
