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

// Makes duplicates by copy() and by an archive round trip, then compares what they produce with
// what the source object produces. The provider test compares built requests in memory, while the
// operation tests go through send(), which runs one operation to its end on the main run loop.
// Reading an archive back takes two steps: the unarchiver yields a root coder, and a static
// factory turns that coder into an object, or into null when the coder does not fit. The streamed
// upload test depends on its order, since the file is deleted between archiving and sending.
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

    // The reference request comes from the source provider, so encoding, default headers and
    // default parameters are judged by their effect on a built request.
    const auto original = provider->requestWithMethod("POST", "items", {{"n", 1}});
    for (const auto& [record, other] :
         {std::pair{"copy", copy}, std::pair{"unarchived", unarchived}}) {
        // The base URL was given without a trailing slash and comes back with one. URL resolution
        // replaces the last path segment otherwise: "items" against /v2 would give /items, against
        // /v2/ it gives /v2/items.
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

    // This change has to follow the comparisons above, which need the copy's X-App to match the
    // provider's.
    copy->setDefaultHeader("X-App", "other");
    EXPECT_EQ(provider->defaultValueForHeader("X-App"), "mall") << "a copy's headers are its own";

    // A coder that has a name but no encoded values yields null instead of a half-filled provider.
    NSCoder empty("PXRequestProvider");
    EXPECT_FALSE(PXRequestProvider::providerWithCoder(empty));
}

class OperationArchiveTest : public ServedManagerTest {
protected:
    // Sends the operation and answers the body it received.
    std::optional<std::string> send(const PXHTTPRequestOperationPtr& operation) {
        // The policy is set at sending time on whichever operation comes in, so the original, the
        // copy and the unarchived one are sent under equal terms.
        operation->setSecurityPolicy(localServerPolicy());
        bool done = false;
        std::optional<std::string> body;
        // Either block sets done, so a failed request ends the wait as well. The body stays empty
        // on failure, and also on a success that carries no data.
        operation->setCompletionBlockWithSuccess(
            [&](const PXHTTPRequestOperationPtr&, const std::optional<NSData>& data) {
                if (data) body = text(*data);
                done = true;
            },
            [&](const PXHTTPRequestOperationPtr&, const NSErrorPtr&) { done = true; });
        operation->start();
        // EXPECT is needed here because GoogleTest's ASSERT macros return without a value and do
        // not compile in a function that has a result.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }));
        return body;
    }
};

TEST_F(OperationArchiveTest, CopiesAndUnarchivedOperationsSendTheSameRequest) {
    auto request = LWURLRequest::create(NSURL::URLWithString(server.baseURL(KVServerHost::API) + KVRequestCache::kEchoPath));
    request->setHTTPMethod("POST");
    // The escaped space must arrive as the three characters %20. A duplicate that decoded or
    // encoded the body again would change the echo.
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
    // The name stored under this key is not LWHTTPRequestOperation, although the factory below
    // gives back an object of that class.
    EXPECT_EQ(coder->decodeObjectForKey("requestClassName"), "PXURLSessionOperation");
    auto unarchived = PXHTTPRequestOperation::operationWithCoder(*coder);
    ASSERT_TRUE(unarchived);
    EXPECT_TRUE(std::dynamic_pointer_cast<LWHTTPRequestOperation>(unarchived));
    EXPECT_EQ(unarchived->request()->lw_cachePolicy(), 2u);
    EXPECT_EQ(unarchived->request()->lw_cacheKey(), "echo-key");
    EXPECT_EQ(unarchived->request()->timeoutInterval(), 20);

    const nlohmann::json expected = {{"echo", "a=1&b=%20"}};
    // A braced list in a range-for needs one element type, so the original is converted to the
    // base pointer that the other two already have.
    for (const auto& [record, operation] :
         {std::pair{"original", PXHTTPRequestOperationPtr(original)}, std::pair{"copy", copy},
          std::pair{"unarchived", unarchived}}) {
        auto body = send(operation);
        ASSERT_TRUE(body) << record;
        EXPECT_EQ(nlohmann::json::parse(*body), expected) << record;
    }
    // All three operations carry the cache key "echo-key", so a count of 3 shows that each one
    // reached the server instead of being answered from a stored response.
    EXPECT_EQ(KVRequestCache::requestCount(server, KVRequestCache::kEchoPath), 3);

    NSCoder unknown("SomethingElse");
    // The request is taken from the good archive, so the null result below cannot be put down to a
    // missing request.
    unknown.encodeObject(coder->decodeObjectForKey("request"), "request");
    EXPECT_FALSE(PXHTTPRequestOperation::operationWithCoder(unknown));
}

TEST_F(OperationArchiveTest, StreamedMultipartBodyIsCopiedByStreamAndArchivedAsBytes) {
    kvtest::TempDir dir("kv-archive-upload");
    const auto file = dir.path() / "clip.bin";
    const std::string clip(200000, 'k');
    kvtest::writeFile(file, clip);
    auto provider = PXRequestProvider::requestProviderWithBaseURL(NSURL::URLWithString(server.baseURL(KVServerHost::API)));
    auto request = provider->multipartFormRequestWithMethod("POST", KVRequestCache::kUploadPath, {{"n", "1"}},
                                                            [&](KVMultipartFormData& form) {
                                                                form.appendPartWithFileURL(
                                                                    *NSURL::fileURLWithPath(file.string()), "clip",
                                                                    "clip.bin", "application/octet-stream");
                                                            });
    // The rest of the test relies on a streamed body. With a body already held in memory, deleting
    // the file would show nothing.
    ASSERT_TRUE(request && request->HTTPBodyStream());
    auto original = LWHTTPRequestOperation::create(request);
    auto copy = original->copy();
    // Archiving has to happen while the file exists, because this is the moment its contents are
    // read into the archive.
    const NSData archive = NSKeyedArchiver::archivedDataWithRootObject(*original);
    // The archive holds the body: it can be sent after the file has gone.
    std::filesystem::remove(file);
    auto coder = NSKeyedUnarchiver::unarchiveRootCoderWithData(archive);
    ASSERT_TRUE(coder);
    auto unarchived = PXHTTPRequestOperation::operationWithCoder(*coder);
    ASSERT_TRUE(unarchived);
    auto answer = send(unarchived);
    ASSERT_TRUE(answer);
    // The form field n takes part 0, which leaves the file as part 1 of the two.
    const nlohmann::json parts = nlohmann::json::parse(*answer)["parts"];
    ASSERT_EQ(parts.size(), 2u) << *answer;
    EXPECT_EQ(parts[1]["size"], clip.size());
    // The digest is compared with one worked out from the string in memory, as the file can no
    // longer be read.
    EXPECT_EQ(parts[1]["digest"], KVRequestCache::partDigest(clip));

    // The original and its copy read the file when they send: now gone.
    for (const auto& [record, operation] :
         {std::pair{"original", PXHTTPRequestOperationPtr(original)}, std::pair{"copy", copy}}) {
        // send() answers empty both for a failure and for a success without data, so the
        // operation's error is checked next to tell the two apart.
        EXPECT_FALSE(send(operation)) << record << " sent a body without its file";
        ASSERT_TRUE(operation->error()) << record;
        EXPECT_EQ(operation->error()->code, NSURLErrorFileDoesNotExist) << record;
    }
}

}  // namespace
