/*
 * Turns the raw result of a transfer into an Outcome, and an Outcome into what the caller
 * receives. serialize comes first; its body can then be mapped by the root class, and a refusal's
 * bytes, stored in the error's userInfo, can still be mapped by envelopeOfRefusal. From the
 * envelope come the data object of a success or the error of a failure. The functions share no
 * mutable state, so everything passes through arguments and results.
 */
#include "QVNetworking/QVResponseSerializer.h"

#include <utility>

#include "Foundation/KVJSONReading.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSURLError.h"
#include "QVNetworking/QVRequestError.h"

namespace {

constexpr long kJSONReadingErrorCode = 3840;

// The comparison is exact: a value in other letter case or with parameters attached does not
// match.
bool acceptableContentType(const std::string& mime) {
    return mime == "application/json" || mime == "text/json" || mime == "text/javascript";
}

}  // namespace

QVResponseSerializer::Outcome QVResponseSerializer::serialize(const std::optional<NSData>& data,
                                                              const std::shared_ptr<NSURLResponse>& response,
                                                              const NSErrorPtr& error) {
    Outcome out;
    // The cast gives null for a missing response as well as for one that is not HTTP. Status then
    // stays 0 and the status and type checks below are skipped.
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    if (http) {
        out.status = http->statusCode();
        out.date = http->valueForHTTPHeaderField("Date");
    }
    if (response) out.responseURL = response->URL();
    // Status, date and URL are filled in before this return, so a failed transfer still reports
    // whatever response it had.
    if (error) {
        out.error = error;
        return out;
    }
    static const NSData kEmpty;
    const NSData& bytes = data ? *data : kEmpty;
    if (http) {
        // A missing content type passes only with an empty body, as a 204 answer may have.
        const bool typeOK =
            acceptableContentType(http->MIMEType()) || (http->MIMEType().empty() && bytes.empty());
        const bool statusOK = out.status >= 200 && out.status <= 299;
        if (!typeOK || !statusOK) {
            // The status outranks the type when both are wrong: a 404 with "text/html" is reported
            // as a bad server response, not as undecodable content.
            const std::string reason = !statusOK ? "Request failed: status code " + std::to_string(out.status)
                                                 : "Request failed: unacceptable content-type: " + http->MIMEType();
            out.error = NSError::errorWithDomain(
                QVURLResponseSerializationErrorDomain,
                statusOK ? NSURLErrorCannotDecodeContentData : NSURLErrorBadServerResponse,
                {{NSLocalizedDescriptionKey, reason},
                 {kQVResponseSerializationResponseKey, http},
                 {kQVResponseSerializationDataKey, bytes}});
            return out;
        }
    }
    // Success without a body: both body and error stay empty, so callers have to test body before
    // using it.
    if (bytes.empty() || (bytes.size() == 1 && bytes[0] == ' ')) return out;
    // Bounded: everything after this copies and walks the body recursively.
    nlohmann::json parsed = KVJSONParse(bytes);
    if (parsed.is_discarded()) {
        out.error = NSError::errorWithDomain(NSCocoaErrorDomain, kJSONReadingErrorCode,
                                             {{NSLocalizedDescriptionKey, std::string("The data is not valid JSON.")}});
        return out;
    }
    out.body = std::move(parsed);
    return out;
}

std::shared_ptr<QVNetBaseModel> QVResponseSerializer::envelope(const NSData& body, const QVRootClass& rootClass) {
    // A discarded value is no object: the root class maps it to nothing.
    return rootClass.map(KVJSONParse(body));  // a temporary: its data is moved, not copied
}

std::shared_ptr<QVNetBaseModel> QVResponseSerializer::envelopeOfRefusal(const NSError& clientError,
                                                                        const QVRootClass& rootClass) {
    auto it = clientError.userInfo.find(kQVResponseSerializationDataKey);
    if (it == clientError.userInfo.end()) return nullptr;
    // The pointer form of any_cast gives nullptr when the entry holds another type, where the
    // reference form would throw.
    const auto* body = std::any_cast<NSData>(&it->second);
    return body && !body->empty() ? envelope(*body, rootClass) : nullptr;
}

std::any QVResponseSerializer::dataObject(const QVDataClass& dataClass, const QVNetBaseModel& envelope) {
    const nlohmann::json& data = envelope.data();
    // A mapping that yields nothing falls through to the raw data, so the caller may get either
    // the mapped type or a JSON value and has to check which the any holds.
    if (dataClass && data.is_object()) {
        std::any mapped = dataClass.map(data);
        if (mapped.has_value()) return mapped;
    }
    return std::any(data);
}

NSErrorPtr QVResponseSerializer::errorOfAnswer(const std::shared_ptr<QVNetBaseModel>& envelope) {
    if (!envelope) return QVRequestError(kQVNetBadFormatMessage, kQVNetBadFormatCode);
    return QVRequestError(envelope->message(), envelope->code());
}

NSErrorPtr QVResponseSerializer::errorOfFailure(const Outcome& outcome, const std::shared_ptr<QVNetBaseModel>& envelope,
                                                bool keepClientCode) {
    if (envelope) return QVRequestError(envelope->message(), envelope->code());
    // Without an envelope the outcome must carry an error, since the pointer is dereferenced
    // unchecked. An HTTP 500 then gives code 500, or the client error's own code with
    // keepClientCode.
    const NSError& clientError = *outcome.error;
    return QVRequestError(clientError.domain, keepClientCode ? clientError.code : outcome.status);
}
