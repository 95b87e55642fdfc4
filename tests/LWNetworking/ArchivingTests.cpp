// Copies and archives of request providers and HTTP operations: what they
// keep, what they must leave out, and that an unarchived operation can be
// sent again against the local server.
#include "ManagerTestSupport.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/PXHTTPRequestOperation.h"
#include "LWNetworking/Network/PXRequestProvider.h"
#include "LocalServer/KVRequestCacheServer.h"

namespace {

using namespace lwtest;

std::shared_ptr<PXRequestProvider> configuredProvider() {
    auto provider = PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString("https://api.test/v2"));
    provider->parameterEncoding = PXRequestProviderJSONParameterEncoding;
    provider->defaultTimeout = 12;
    provider->setDefaultHeaders({{"X-App", "mall"}, {"Accept", "application/json"}});
    provider->defaultParams = {{"channel", "ios"}};
    provider->defaultCredential = LWURLCredential{"member", "pa55word"};
    return provider;
}

TEST(ProviderCopyTest, CopyAndArchiveBuildTheSameRequests) {
    auto provider = configuredProvider();
    auto copy = provider->copy();
    auto coder = NSKeyedUnarchiver::unarchiveRootCoderWithData(NSKeyedArchiver::archivedDataWithRootObject(*provider));
    ASSERT_TRUE(coder);
    auto unarchived = PXRequestProvider::providerWithCoder(*coder);
    ASSERT_TRUE(unarchived);

    const auto original = provider->requestWithMethod("POST", "items", {{"n", 1}});
    for (const auto& [record, other] :
         {std::pair{"copy", copy}, std::pair{"unarchived", unarchived}}) {
        EXPECT_EQ(other->baseURL()->absoluteString(), "https://api.test/v2/") << record;
        EXPECT_EQ(other->defaultParams, provider->defaultParams) << record;
        const auto built = other->requestWithMethod("POST", "items", {{"n", 1}});
        EXPECT_EQ(built->URL()->absoluteString(), original->URL()->absoluteString()) << record;
        EXPECT_EQ(built->allHTTPHeaderFields(), original->allHTTPHeaderFields()) << record;
        EXPECT_EQ(built->HTTPBody(), original->HTTPBody()) << record;
        EXPECT_EQ(built->timeoutInterval(), 12) << record;
    }
    EXPECT_TRUE(copy->defaultCredential);
    EXPECT_FALSE(unarchived->defaultCredential) << "a credential is never archived";
    const NSData bytes = NSKeyedArchiver::archivedDataWithRootObject(*provider);
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("pa55word"), std::end("pa55word") - 1), bytes.end());

    copy->setDefaultHeader("X-App", "other");
    EXPECT_EQ(provider->defaultValueForHeader("X-App"), "mall") << "a copy's headers are its own";

    NSCoder empty("PXRequestProvider");
    EXPECT_FALSE(PXRequestProvider::providerWithCoder(empty));
}

class OperationArchiveTest : public ServedManagerTest {
protected:
    // Sends the operation and answers the body it received.
    std::optional<std::string> send(const PXHTTPRequestOperationPtr& operation) {
        operation->setSecurityPolicy(localServerPolicy());
        bool done = false;
        std::optional<std::string> body;
        operation->setCompletionBlockWithSuccess(
            [&](const PXHTTPRequestOperationPtr&, const std::optional<NSData>& data) {
                if (data) body = text(*data);
                done = true;
            },
            [&](const PXHTTPRequestOperationPtr&, const NSErrorPtr&) { done = true; });
        operation->start();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }));
        return body;
    }
};

TEST_F(OperationArchiveTest, CopiesAndUnarchivedOperationsSendTheSameRequest) {
    auto request = LWURLRequest::create(NSURL::URLWithString(server.baseURL(KVServerHost::API) + KVRequestCache::kEchoPath));
    request->setHTTPMethod("POST");
    request->setHTTPBody(bytes("a=1&b=%20"));
    request->setValue("application/x-www-form-urlencoded", "Content-Type");
    request->setTimeoutInterval(20);
    request->setLw_cachePolicy(2);
    request->setLw_cacheKey("echo-key");
    auto original = LWHTTPRequestOperation::create(request);

    auto copy = original->copy();
    EXPECT_NE(copy->request(), original->request()) << "the copy has a request of its own";
    EXPECT_TRUE(std::dynamic_pointer_cast<LWHTTPRequestOperation>(copy)) << "same class";

    auto coder = NSKeyedUnarchiver::unarchiveRootCoderWithData(NSKeyedArchiver::archivedDataWithRootObject(*original));
    ASSERT_TRUE(coder);
    EXPECT_EQ(coder->decodeObjectForKey("requestClassName"), "PXURLSessionOperation");
    auto unarchived = PXHTTPRequestOperation::operationWithCoder(*coder);
    ASSERT_TRUE(unarchived);
    EXPECT_TRUE(std::dynamic_pointer_cast<LWHTTPRequestOperation>(unarchived));
    EXPECT_EQ(unarchived->request()->lw_cachePolicy(), 2u);
    EXPECT_EQ(unarchived->request()->lw_cacheKey(), "echo-key");
    EXPECT_EQ(unarchived->request()->timeoutInterval(), 20);

    const nlohmann::json expected = {{"echo", "a=1&b=%20"}};
    for (const auto& [record, operation] :
         {std::pair{"original", PXHTTPRequestOperationPtr(original)}, std::pair{"copy", copy},
          std::pair{"unarchived", unarchived}}) {
        auto body = send(operation);
        ASSERT_TRUE(body) << record;
        EXPECT_EQ(nlohmann::json::parse(*body), expected) << record;
    }
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kEchoPath), 3);

    NSCoder unknown("SomethingElse");
    unknown.encodeObject(coder->decodeObjectForKey("request"), "request");
    EXPECT_FALSE(PXHTTPRequestOperation::operationWithCoder(unknown));
}

}  // namespace
