// Request attachments, cache keys, the HTTP caching header accessors and the
// framework's configuration hooks.
#include <gtest/gtest.h>

#include "LWNetworking/Cache/NSURLRequest+LWCache.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "LWNetworking/Core/LWNetworkingConfig.h"
#include "LWCommonUtility/LWCommonUtility.h"

namespace {

// Builds requests and responses in memory and calls the accessors on them directly, without a
// server. The request tests centre on lw_cacheKey(), which prefers a custom key and otherwise
// falls back to a hash of the request. The header tests get their responses from
// withCacheControl(), where nullopt means that the header line is absent, not empty. The last two
// tests work on process-wide state, the shared config and the logger's block, and each leaves it
// without its own delegate or block when it ends.
std::shared_ptr<NSHTTPURLResponse> withCacheControl(std::optional<std::string> value) {
    NSHTTPURLResponse::HeaderLines lines;
    if (value) lines.emplace_back("Cache-Control", *value);
    return std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("https://api.test/a"), 200, "HTTP/1.1", lines);
}

TEST(RequestAttachments, FreshRequestHasNothingAttached) {
    LWURLRequest request(NSURL::URLWithString("https://api.test/list"));
    // An unset policy reads as 0, so a caller of this getter cannot tell it from a policy that was
    // set to 0.
    EXPECT_EQ(request.lw_cachePolicy(), 0u);
    EXPECT_FALSE(request.lw_isCached());
    EXPECT_EQ(request.lw_cacheExpireTimeInterval(), 0);
    EXPECT_EQ(request.lw_responseVersion(), 0);
    EXPECT_TRUE(request.lw_httpCahceHeader().empty());
    EXPECT_FALSE(request.lw_mockResponseObject || request.lw_mockResponseData || request.lw_mockError ||
                 request.lw_mockJsonFilePath || request.px_requestTypeName);
}

TEST(RequestAttachments, DefaultKeyHashesMethodUrlAndBody) {
    LWURLRequest get(NSURL::URLWithString("https://api.test/list?page=1"));
    // The expected text spells out the hashed string with its labels and spaces; the base URL,
    // parameters and last field are empty here. Changing even one space changes every default key,
    // and records stored under the former keys are no longer found.
    const std::string expected = *LWCommonUtility::md5StringFromString(
        "Method:GET baseUrl: requestUrl:https://api.test/list?page=1 Parameters: Sensitive:");
    EXPECT_EQ(get.lw_defaultCacheKey(), expected);
    // An MD5 digest has 16 bytes, written as 32 hexadecimal characters.
    EXPECT_EQ(get.lw_cacheKey().size(), 32u);

    // b and c are copied while a is still a GET without a body, so each one needs its method and
    // body set below. In the end a and b are equal, and c differs from them by one body character.
    LWURLRequest a(NSURL::URLWithString("https://api.test/up")), b = a, c = a;
    a.setHTTPMethod("POST");
    b.setHTTPMethod("POST");
    c.setHTTPMethod("POST");
    a.setHTTPBody(NSData{'x', '=', '1'});
    b.setHTTPBody(NSData{'x', '=', '1'});
    c.setHTTPBody(NSData{'x', '=', '2'});
    EXPECT_EQ(a.lw_cacheKey(), b.lw_cacheKey());
    EXPECT_NE(a.lw_cacheKey(), c.lw_cacheKey());

    // Bodies that are not text must not collapse onto one key.
    LWURLRequest png1 = a, png2 = a;
    // The copies may carry over a key from a. An empty key makes lw_cacheKey() use the default
    // one, so the new bodies decide the result.
    png1.setLw_cacheKey("");
    png2.setLw_cacheKey("");
    png1.setHTTPBody(NSData{0x89, 'P', 'N', 'G', 0xff, 0x01});
    png2.setHTTPBody(NSData{0x89, 'P', 'N', 'G', 0xff, 0x02});
    // The bodies differ in their last byte alone, and 0x89 and 0xff cannot occur like this in
    // UTF-8. Had the key used a text conversion that gives an empty string on failure, both
    // requests would get the same key.
    EXPECT_NE(png1.lw_cacheKey(), png2.lw_cacheKey());
}

TEST(RequestAttachments, CustomKeyIsKeptAndEmptyKeyFallsBack) {
    LWURLRequest request(NSURL::URLWithString("https://api.test/list"));
    request.setLw_cacheKey("home-feed");
    EXPECT_EQ(request.lw_cacheKey(), "home-feed");
    request.setLw_cacheKey("");
    // An empty string does not count as a key. Otherwise unrelated requests with an empty key
    // would share one record.
    EXPECT_EQ(request.lw_cacheKey(), request.lw_defaultCacheKey());
    // Slicing to the platform request keeps none of it.
    NSMutableURLRequest plain = request;
    LWURLRequest again(plain);
    EXPECT_EQ(again.lw_cachePolicy(), 0u);
}

TEST(RequestAttachments, LogDescriptionHidesQuery) {
    LWURLRequest request(NSURL::URLWithString("https://api.test:8443/login?token=s3cret&password=p"));
    const std::string line = lw_logDescription(request);
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    // The first check looks for a parameter's value and this one for a parameter's name, since
    // names can give away what was sent too. Host, port and path stay, so the request can still be
    // recognised in a log.
    EXPECT_EQ(line.find("password"), std::string::npos) << line;
    EXPECT_NE(line.find("api.test:8443/login"), std::string::npos) << line;
}

TEST(CacheHeaders, CacheControlDirectives) {
    // A maxAge of 0 stands for a missing directive as well as for a value that cannot be read.
    // Directive names are compared whole, so s-maxage=60 gives 0. Commas inside quotes do not
    // split the list: in extension="max-age=3600", max-age=1 the first max-age is part of the
    // extension's value, and the result is 1.
    struct Case {
        std::optional<std::string> header;
        double maxAge;
        bool noStore, noCache;
    } cases[] = {
        {std::nullopt, 0, false, false},
        {"max-age=600, must-revalidate", 600, false, false},
        {"public, max-age = 120", 120, false, false},
        {"MAX-AGE=30", 30, false, false},
        {"max-age", 0, false, false},
        {"max-age=abc", 0, false, false},
        {"private", 0, false, false},
        {"No-Store", 0, true, false},
        {"no-cache, max-age=60", 60, false, true},
        {"no-store, max-age=60", 60, true, false},  // conflicting: the policy lets no-store win
        // delta-seconds are digits and nothing else: anything else is stale (0)
        {"max-age=+nan", 0, false, false},
        {"max-age=nan", 0, false, false},
        {"max-age=+inf", 0, false, false},
        {"max-age=inf", 0, false, false},
        {"max-age=1e300", 0, false, false},
        {"max-age=0x1F", 0, false, false},
        {"max-age=-60", 0, false, false},
        {"max-age=+60", 0, false, false},
        {"max-age=60.5", 0, false, false},
        {"max-age=60abc", 0, false, false},
        {"max-age=", 0, false, false},
        {"max-age=\"\"", 0, false, false},
        {"max-age=\"-1\"", 0, false, false},
        // too large to count is the longest lifetime, 2^31 seconds
        {"max-age=2147483647", 2147483647, false, false},
        {"max-age=2147483648", kLWDeltaSecondsMax, false, false},
        {"max-age=99999999999999999999999999999999999999", kLWDeltaSecondsMax, false, false},
        // the directive itself, read as a list of directives
        {"max-age=\"120\"", 120, false, false},
        {"extension=\"max-age=3600\", max-age=1", 1, false, false},
        {"extension=\"a\\\"b, max-age=3600\", max-age=5", 5, false, false},
        {"s-maxage=60", 0, false, false},
        {"x-max-age=60", 0, false, false},
        {"max-age=60, max-age=60", 0, false, false},  // repeated: stale
        {"private,max-age=45", 45, false, false},
    };
    for (const Case& c : cases) {
        auto response = withCacheControl(c.header);
        const std::string record = c.header.value_or("(none)");
        EXPECT_EQ(maxAge(*response), c.maxAge) << record;
        // The three readers work independently of each other. For "no-store, max-age=60" the age
        // is still 60 and no-store is true, and weighing them is left to the caller.
        EXPECT_EQ(hasNoStoreCacheDirective(*response), c.noStore) << record;
        EXPECT_EQ(hasNoCacheCacheDirective(*response), c.noCache) << record;
    }
}

TEST(CacheHeaders, ValidatorsAreEmptyWhenAbsent) {
    auto bare = withCacheControl(std::nullopt);
    EXPECT_EQ(etagStr(*bare), "");
    EXPECT_EQ(lastModified(*bare), "");
    // Absent validators read as empty strings, but an absent Cache-Control gives a result that
    // tests false, so callers have to check the two differently.
    EXPECT_FALSE(cacheControlStr(*bare));
    auto tagged = std::make_shared<NSHTTPURLResponse>(
        NSURL::URLWithString("https://api.test/a"), 200, "HTTP/1.1",
        NSHTTPURLResponse::HeaderLines{{"ETag", "\"v1\""}, {"Last-Modified", "Wed, 21 Oct 2026 07:28:00 GMT"}});
    // The quotes belong to the entity tag and must stay, because a later If-None-Match has to
    // repeat the tag exactly.
    EXPECT_EQ(etagStr(*tagged), "\"v1\"");
    EXPECT_EQ(lastModified(*tagged), "Wed, 21 Oct 2026 07:28:00 GMT");
    EXPECT_FALSE(lw_isFromCache(*tagged));
    lw_setIsFromCache(*tagged, true);
    EXPECT_TRUE(lw_isFromCache(*tagged));
}

// Overrides one hook and leaves the others to the base class, which is how a delegate without
// those methods looks to the config.
struct PartialDelegate : LWNetworkingConfigDelegate {
    std::optional<nlohmann::json> lwnetworkConfig_vdqParamsWithRequest(const LWURLRequest&) override {
        return nlohmann::json{{"serverId", "gw-1"}};
    }
};

TEST(NetworkingConfig, HooksAreSilentWithoutDelegateAndSkipMissingMethods) {
    auto& config = LWNetworkingConfig::sharedInstance();
    LWURLRequest request(NSURL::URLWithString("https://api.test/a"));
    bool ran = false;
    // With no delegate set, the block is dropped. The check of ran at the end covers this call and
    // the later one with a delegate that lacks the method.
    config.lw_performBlockOnTribuneSerialQueue([&] { ran = true; });
    EXPECT_FALSE(config.lw_vdqParamsWithRequest(request));
    EXPECT_FALSE(config.lw_configTraceDataWithOriginalReqeust(request, {}));
    {
        // This pointer is the delegate's owner in the test, so the delegate dies at the end of the
        // inner scope while the config still refers to it.
        auto delegate = std::make_shared<PartialDelegate>();
        config.setDelegate(delegate);
        EXPECT_EQ((*config.lw_vdqParamsWithRequest(request))["serverId"], "gw-1");
        config.lw_performBlockOnTribuneSerialQueue([&] { ran = true; });  // not implemented: skipped
    }
    EXPECT_FALSE(config.lw_vdqParamsWithRequest(request)) << "delegate is held weakly";
    EXPECT_FALSE(ran);
}

TEST(NetworkingConfig, LoggerFormatsOnlyWithABlock) {
    std::vector<std::string> lines;
    // No block is set yet, so this message is lost and not kept for later. The count of 1 below
    // would be 2 otherwise.
    LWN_LOG(3, "dropped %d", 1);
    LWNAdditionalLogger::setBlock([&](int level, const char* file, int line, const char* prefix,
                                      const std::string& message) {
        // The line number moves whenever the test source is edited, so the record only notes that
        // it is positive.
        lines.push_back(std::to_string(level) + "|" + prefix + "|" + message + "|" + (line > 0 ? "line" : ""));
        EXPECT_NE(std::string(file).find("AttachmentTests"), std::string::npos);
    });
    LWN_LOG(4, "value %d of %s", 7, "x");
    // The block holds a reference to the local vector. It has to be taken out before the test
    // ends, or a later log call would write to a vector that is gone.
    LWNAdditionalLogger::setBlock(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "4|LWN|value 7 of x|line");
}

}  // namespace
