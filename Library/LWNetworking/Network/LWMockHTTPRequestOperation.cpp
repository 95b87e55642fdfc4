/*
 * Decides inside start() whether the data attached to a request makes a mock answer, and otherwise
 * hands over to the cache-aware base class. The attachments are copied at creation and again after
 * the mock block has run. The body is worked out on first need and kept in mockResponseData_,
 * which the const accessor can then read but not fill. The accessors prefer mock values and fall
 * back to the base class.
 */
#include "LWNetworking/Network/LWMockHTTPRequestOperation.h"

#include <fstream>
#include <iterator>

LWMockURLResponse::LWMockURLResponse(std::shared_ptr<NSURL> url, long statusCode)
    : NSHTTPURLResponse(std::move(url), statusCode, "HTTP/1.1", {}) {}

std::shared_ptr<LWMockURLResponse> LWMockURLResponse::defaultMockResponseWithUrl(const std::shared_ptr<NSURL>& url) {
    return std::make_shared<LWMockURLResponse>(url, 200);
}

std::shared_ptr<LWMockHTTPRequestOperation> LWMockHTTPRequestOperation::create(LWURLRequestPtr request,
                                                                               std::shared_ptr<NSURL> baseURL) {
    std::shared_ptr<LWMockHTTPRequestOperation> operation(new LWMockHTTPRequestOperation());
    operation->setUp(std::move(request), std::move(baseURL));
    operation->takeMockAttachments();
    operation->mockBlock = operation->request()->lw_mockBlock;
    return operation;
}

void LWMockHTTPRequestOperation::takeMockAttachments() {
    // Overwrites all six fields, even with empty values, so a body worked out earlier or given
    // through a setter is replaced.
    const LWURLRequest& r = *request();
    mockError = r.lw_mockError;
    mockResponseString_ = r.lw_mockResponseString;
    mockResponseData_ = r.lw_mockResponseData;
    mockResponse = r.lw_mockResponse;
    mockResponseObject = r.lw_mockResponseObject;
    mockJsonFilePath = r.lw_mockJsonFilePath;
}

void LWMockHTTPRequestOperation::updateMockData() {
    if (!mockBlock) return;
    mockBlock(*request());
    // The block edits the request, not this operation, so its changes count only once they are
    // copied again.
    takeMockAttachments();
}

std::optional<NSData> LWMockHTTPRequestOperation::mockResponseData() {
    // The first source present wins: bytes, JSON object or array, file, then text. An object
    // {"a":1} becomes the 7 bytes of its compact dump, while a bare JSON number falls through to
    // the file. A file that cannot be opened yields no body, and the text is not tried.
    if (mockResponseData_) return mockResponseData_;
    if (isJSONObject(mockResponseObject)) {
        const std::string text = mockResponseObject->dump();
        mockResponseData_ = NSData(text.begin(), text.end());
    } else if (mockJsonFilePath) {
        std::ifstream in(*mockJsonFilePath, std::ios::binary);
        if (in) mockResponseData_ = NSData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (mockResponseString_ && !mockResponseString_->empty()) {
        mockResponseData_ = NSData(mockResponseString_->begin(), mockResponseString_->end());
    }
    return mockResponseData_;
}

std::optional<std::string> LWMockHTTPRequestOperation::mockResponseString() {
    if (mockResponseString_) return mockResponseString_;
    if (auto data = mockResponseData()) return std::string(data->begin(), data->end());
    return std::nullopt;
}

bool LWMockHTTPRequestOperation::enableMock() {
    // An error or a response is enough by itself; the body is worked out here only when both are
    // absent.
    return mockError || mockResponse || mockResponseData().has_value();
}

bool LWMockHTTPRequestOperation::hasValidResponseData() {
    return mockResponseData().has_value() || isJSONObject(mockResponseObject);
}

std::shared_ptr<NSHTTPURLResponse> LWMockHTTPRequestOperation::defaultMockURLResponse() const {
    return LWMockURLResponse::defaultMockResponseWithUrl(request()->URL());
}

std::shared_ptr<NSHTTPURLResponse> LWMockHTTPRequestOperation::defaultMockErrorURLResponse() const {
    return std::make_shared<LWMockURLResponse>(request()->URL(), 404);
}

void LWMockHTTPRequestOperation::start() {
    updateMockData();
    if (!enableMock()) {
        LWHTTPRequestOperation::start();
        return;
    }
    if (!mockResponse) {
        // The body is tested before the error, so an error attached together with a body gets the
        // 200 response, and an error alone gets the 404.
        if (hasValidResponseData())
            mockResponse = defaultMockURLResponse();
        else if (mockError)
            mockResponse = defaultMockErrorURLResponse();
    }
    // Set before the callbacks, so responseString() called from one of them already gives the mock
    // text.
    mocked_ = true;
    auto self = self_as<LWMockHTTPRequestOperation>();
    // The caller's own callbacks are called directly, on the thread that called start(), so the
    // cache steps of the installed completion are bypassed. They must be set before start(), as an
    // empty one is skipped.
    if (mockError) {
        if (callerFailure_) callerFailure_(self, mockError);
    } else if (callerSuccess_) {
        callerSuccess_(self, mockResponseData());
    }
}

std::shared_ptr<NSHTTPURLResponse> LWMockHTTPRequestOperation::response() const {
    return mockResponse ? mockResponse : LWHTTPRequestOperation::response();
}

std::optional<NSData> LWMockHTTPRequestOperation::responseData() const {
    if (mockResponseData_) return mockResponseData_;
    return LWHTTPRequestOperation::responseData();
}

std::optional<std::string> LWMockHTTPRequestOperation::responseString() {
    // Without this test, text attached beside an unreadable file would hide the real body,
    // although the request went to the base class.
    if (mocked_)
        if (auto text = mockResponseString()) return text;
    return LWHTTPRequestOperation::responseString();
}

NSErrorPtr LWMockHTTPRequestOperation::error() const {
    // A mock error takes precedence over the base class's errors, internalError included.
    return mockError ? mockError : LWHTTPRequestOperation::error();
}
