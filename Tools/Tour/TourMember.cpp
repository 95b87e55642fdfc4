/*
 * Posts a JSON body to a path through the app's own request class and turns the callback-style
 * answer into a plain return value. tourMemberCall fills a TourMemberRequest, starts it, then
 * waits on the tour until a callback sets done or 10 seconds pass. The outcome is left in two
 * places: the returned optional and the tour's lastServerError, which a success empties.
 */
#include "TourMember.h"

#include <any>
#include <memory>

#include "QVNetworking/QVBaseRequest.h"
#include "Tour.h"

namespace {

class TourMemberRequest : public QVBaseRequest {
    OBJC_CLASS(TourMemberRequest, QVBaseRequest)
public:
    std::string path;
    nlohmann::json body = nlohmann::json::object();
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return path; }
    nlohmann::json requestParams() const override { return body; }
};

}  // namespace

OBJC_REGISTER(TourMemberRequest);

std::optional<nlohmann::json> tourMemberCall(Tour& tour, const std::string& path, const nlohmann::json& body) {
    auto request = std::make_shared<TourMemberRequest>();
    request->path = path;
    request->body = body;
    // Shared with the callbacks: an answer after the wait gave up lands here, not in a gone frame.
    struct Call {
        std::optional<nlohmann::json> answer;
        std::string error;
        bool done = false;
    };
    auto call = std::make_shared<Call>();
    request->startWithSuccess(
        [call](const auto&, const auto&, const std::any& data) {
            const auto* raw = QVRawData(data);
            // A success without raw data becomes an empty object, so callers can still tell it
            // from the empty optional of a failure.
            call->answer = raw ? *raw : nlohmann::json::object();
            call->done = true;
        },
        [call](const auto&, const NSErrorPtr& error) {
            call->error = error ? error->localizedDescription() : "refused";
            call->done = true;
        });
    if (!tour.waitFor([&] { return call->done; }, 10)) call->error = "no answer within 10 s";
    tour.lastServerError = call->answer ? "" : path + ": " + call->error;
    return call->answer;
}
