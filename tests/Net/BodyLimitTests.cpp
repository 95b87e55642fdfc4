// Response bodies are bounded: by size (counted after content decoding) and
// by the request's time-out, whatever the server sends.
#include <zlib.h>

#include <chrono>

#include "NetTestSupport.h"

using namespace nettest;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// A gzip member whose body is `inflated` zero bytes: a few hundred bytes of
// it per megabyte once decoded.
std::string gzipOfZeros(int64_t inflated) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string zeros(kMiB, '\0');
    std::string out;
    char buffer[64 * 1024];
    for (int64_t left = inflated; left > 0 || z.avail_in > 0;) {
        int flush = Z_NO_FLUSH;
        if (z.avail_in == 0) {
            size_t n = static_cast<size_t>(std::min<int64_t>(left, kMiB));
            z.next_in = reinterpret_cast<Bytef*>(zeros.data());
            z.avail_in = static_cast<uInt>(n);
            left -= static_cast<int64_t>(n);
        }
        if (left == 0) flush = Z_FINISH;
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        if (rc == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    return out;
}

struct BodyCase {
    const char* name;
    std::function<KVServerResponse()> answer;
    int64_t limit;        // on the request; 0: the session's default
    double timeout;       // seconds
    long expectedError;   // NSURLError code
};

}  // namespace

TEST_F(NetTest, OversizeBodiesFailOnceBeforeTheirTimeOut) {
    const std::string bomb = gzipOfZeros(256 * kMiB);  // ~250 KB on the wire
    ASSERT_LT(bomb.size(), 1u * kMiB);
    const auto gzipBomb = [&bomb] {
        auto r = KVServerResponse::text(bomb, "application/octet-stream");
        r.headers.emplace_back("Content-Encoding", "gzip");
        return r;
    };

    const std::vector<BodyCase> cases = {
        {"declared length over the limit",
         [] { return KVServerResponse::text(std::string(8 * kMiB, 'x'), "application/octet-stream"); }, 1 * kMiB, 30,
         NSURLErrorDataLengthExceedsMaximum},
        {"over the session default of 16 MB",
         [] { return KVServerResponse::text(std::string(24 * kMiB, 'x'), "application/octet-stream"); }, 0, 30,
         NSURLErrorDataLengthExceedsMaximum},
        {"endless chunked body",
         [] {
             KVServerResponse r;
             r.contentType = "application/octet-stream";
             r.chunks = [](std::string& out) {
                 out.assign(64 * 1024, 'y');
                 return true;
             };
             return r;
         },
         1 * kMiB, 30, NSURLErrorDataLengthExceedsMaximum},
        {"gzip bomb under a limit",
         gzipBomb,
         1 * kMiB, 30, NSURLErrorDataLengthExceedsMaximum},
        // A limit far above what arrives in time: the deadline alone must end
        // a body that inflates faster than curl looks at its clock.
        {"gzip bomb past its time-out",
         gzipBomb,
         1024 * kMiB, 0.05, NSURLErrorTimedOut},
    };

    auto session = mainQueueSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().route(KVServerHost::CDN, "GET", "/big", [answer = c.answer](const KVServerRequest&) { return answer(); });
        NSMutableURLRequest request(url(KVServerHost::CDN, "/big"));
        request.setTimeoutInterval(c.timeout);
        if (c.limit) request.setMaximumResponseBodyBytes(c.limit);

        const auto begin = std::chrono::steady_clock::now();
        Outcome out = run(session, request);  // asserts one completion
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

        EXPECT_EQ(out.errorCode(), c.expectedError) << out.describe();
        EXPECT_EQ(out.error ? out.error->domain : "", NSURLErrorDomain);
        EXPECT_FALSE(out.data.has_value());
        // Generous: what matters is that no body runs on past its time-out.
        EXPECT_LT(took, c.timeout + 2.0);
    }
}

TEST_F(NetTest, BodiesWithinTheLimitArriveWhole) {
    // Exactly at the limit, decoded from gzip and plain: not refused.
    const std::string gz = gzipOfZeros(2 * kMiB);
    server().route(KVServerHost::CDN, "GET", "/gz", [&gz](const KVServerRequest&) {
        auto r = KVServerResponse::text(gz, "application/octet-stream");
        r.headers.emplace_back("Content-Encoding", "gzip");
        return r;
    });
    server().route(KVServerHost::CDN, "GET", "/plain", [](const KVServerRequest&) {
        return KVServerResponse::text(std::string(2 * kMiB, 'p'), "application/octet-stream");
    });
    auto config = pinnedConfiguration();
    config->setMaximumResponseBodyBytes(2 * kMiB);
    auto session = mainQueueSession(config);
    for (const char* path : {"/gz", "/plain"}) {
        SCOPED_TRACE(path);
        Outcome out = run(session, NSURLRequest(url(KVServerHost::CDN, path)));
        ASSERT_EQ(out.error, nullptr) << out.describe();
        ASSERT_TRUE(out.data);
        EXPECT_EQ(out.data->size(), static_cast<size_t>(2 * kMiB));
    }
    // One byte less is too little, on the session's own setting.
    config->setMaximumResponseBodyBytes(2 * kMiB - 1);
    Outcome refused = run(mainQueueSession(config), NSURLRequest(url(KVServerHost::CDN, "/gz")));
    EXPECT_EQ(refused.errorCode(), NSURLErrorDataLengthExceedsMaximum) << refused.describe();
}
