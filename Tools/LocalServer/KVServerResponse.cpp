/*
 * Builds answers from a default response, so whatever a factory leaves alone keeps its default.
 */
#include "LocalServer/KVServerResponse.h"

#include "QVNetworking/QVServerCodes.h"

KVServerResponse KVServerResponse::json(const nlohmann::json& value, int status) {
    KVServerResponse r;
    r.status = status;
    // dump() throws on a string that is not valid UTF-8.
    r.body = value.dump();
    return r;
}

KVServerResponse KVServerResponse::envelope(nlohmann::json data) {
    return envelope(std::move(data), kQVNetSuccessCode);
}

// The HTTP status stays 200 whatever the code.
KVServerResponse KVServerResponse::envelope(nlohmann::json data, int code, std::string message) {
    // Members in the servers' order: code, message, data.
    KVServerResponse r;
    // Plain json would sort the keys and put data before message.
    r.body = nlohmann::ordered_json{{"code", code}, {"message", std::move(message)}, {"data", std::move(data)}}.dump();
    return r;
}

KVServerResponse KVServerResponse::text(std::string body, std::string contentType, int status) {
    KVServerResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}
