// The stage after the transfer: what a finished transfer comes to (status,
// Date header, the JSON body or the client's error), the envelope and data
// object mapped from a body, and the error a failed call hands its caller.
//
// A response is accepted when its status is 200-299 and its content type is
// JSON ("application/json", "text/json", "text/javascript"; none at all for
// an empty body). A refused one becomes an error of
// QVURLResponseSerializationErrorDomain carrying the response under
// kQVResponseSerializationResponseKey and the body (NSData) under
// kQVResponseSerializationDataKey. An empty body (or a single space) is no
// body. Bodies are read with KVJSONParse: one nested deeper than
// kKVJSONMaxDepth is unreadable, like any body that is not JSON.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Net/NSURLResponse.h"
#include "QVNetworking/QVDataClass.h"
#include "QVNetworking/QVNetBaseModel.h"
#include "QVNetworking/QVRootClass.h"

inline const std::string QVURLResponseSerializationErrorDomain = "QVURLResponseSerializationErrorDomain";
inline const std::string kQVResponseSerializationResponseKey = "QVURLResponseSerializationResponse";
inline const std::string kQVResponseSerializationDataKey = "QVURLResponseSerializationData";

class QVResponseSerializer {
public:
    QVResponseSerializer() = delete;

    // What the serializer made of a finished transfer.
    struct Outcome {
        std::optional<nlohmann::json> body;  // nullopt: no body
        NSErrorPtr error;                    // the client's error; empty when the response was accepted
        long status = 0;                     // 0: no response
        std::optional<std::string> date;     // the "Date" header
        std::shared_ptr<NSURL> responseURL;
    };

    // Judges a finished transfer: the transport's error as it came, else
    // status and content type, else the JSON body.
    static Outcome serialize(const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                             const NSErrorPtr& error);

    // The envelope of body bytes; nullptr when they are no JSON the root
    // class maps (or the class is nil).
    static std::shared_ptr<QVNetBaseModel> envelope(const NSData& body, const QVRootClass& rootClass);
    // The envelope in the body of a refused response (the error's data);
    // nullptr when it carries none.
    static std::shared_ptr<QVNetBaseModel> envelopeOfRefusal(const NSError& clientError, const QVRootClass& rootClass);

    // The data object of a success: the mapped object of the data class,
    // else the envelope's raw `data` (null when absent).
    static std::any dataObject(const QVDataClass& dataClass, const QVNetBaseModel& envelope);

    // The error of an accepted response that is no success: the envelope's
    // message and code, or the bad-format message and code without one.
    static NSErrorPtr errorOfAnswer(const std::shared_ptr<QVNetBaseModel>& envelope);
    // The error of a failed transfer or refused response: the envelope's
    // message and code when the body has one; else the client's error domain
    // (the JSON parser's, NSCocoaErrorDomain, for an accepted body that is
    // not JSON) with the HTTP status, or with the client's own code when
    // keepClientCode.
    static NSErrorPtr errorOfFailure(const Outcome& outcome, const std::shared_ptr<QVNetBaseModel>& envelope,
                                     bool keepClientCode);
};
