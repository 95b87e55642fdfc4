// The HTTP operation that answers from mock data described on the request
// (object, bytes, text, a JSON file, an error or a response; a block may
// change them at start). Without mock data it is the cache-aware operation.
// A mock answer is made within start, with a synthetic response (200, or 404
// for an error; HTTP/1.1, no header fields, of type "application/json") when
// none was given.
//
// A mock answer is a made-up answer: it is never stored in the response
// cache, and a mock error reaches the caller's failure callback (not a
// success whose error must be looked up).
#pragma once

#include "LWNetworking/Network/LWHTTPRequestOperation.h"

class LWMockURLResponse : public NSHTTPURLResponse {
public:
    LWMockURLResponse(std::shared_ptr<NSURL> url, long statusCode);
    static std::shared_ptr<LWMockURLResponse> defaultMockResponseWithUrl(const std::shared_ptr<NSURL>& url);
    // The type it answers; when empty, the one its header fields give.
    std::string mockMIMEType = "application/json";
    const std::string& MIMEType() const override {
        return mockMIMEType.empty() ? NSHTTPURLResponse::MIMEType() : mockMIMEType;
    }
};

class LWMockHTTPRequestOperation : public LWHTTPRequestOperation {
public:
    static std::shared_ptr<LWMockHTTPRequestOperation> create(LWURLRequestPtr request,
                                                              std::shared_ptr<NSURL> baseURL = nullptr);
    std::shared_ptr<PXHTTPRequestOperation> copy() const override {
        auto copy = create(std::make_shared<LWURLRequest>(*request()), baseURL());
        copy->copyTrustFrom(*this);
        return copy;
    }
    std::string codingClassName() const override { return "LWMockHTTPRequestOperation"; }

    void start() override;
    bool enableMock();
    void updateMockData();
    std::optional<NSData> mockResponseData();
    std::optional<std::string> mockResponseString();
    bool hasValidResponseData();
    std::shared_ptr<NSHTTPURLResponse> defaultMockURLResponse() const;
    std::shared_ptr<NSHTTPURLResponse> defaultMockErrorURLResponse() const;

    std::shared_ptr<NSHTTPURLResponse> response() const override;
    std::optional<NSData> responseData() const override;
    std::optional<std::string> responseString() override;
    NSErrorPtr error() const override;

    NSErrorPtr mockError;
    std::shared_ptr<NSHTTPURLResponse> mockResponse;
    std::optional<nlohmann::json> mockResponseObject;
    LWURLRequest::MockBlock mockBlock;
    std::optional<std::string> mockJsonFilePath;
    void setMockResponseString(std::optional<std::string> text) { mockResponseString_ = std::move(text); }
    void setMockResponseData(std::optional<NSData> data) { mockResponseData_ = std::move(data); }

private:
    LWMockHTTPRequestOperation() = default;
    void takeMockAttachments();
    static bool isJSONObject(const std::optional<nlohmann::json>& value) {
        return value && (value->is_object() || value->is_array());
    }

    std::optional<std::string> mockResponseString_;
    std::optional<NSData> mockResponseData_;
    bool mocked_ = false;
};
