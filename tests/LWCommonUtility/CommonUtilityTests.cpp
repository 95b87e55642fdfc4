/*
 * Checks MD5 strings, the bundle version, object descriptions, the backup exclusion mark and the
 * date taken from an HTTP response. The date tests talk to a real server on the loopback
 * interface: the server answers from its own thread, fetchNetworkDate points the shared reference
 * URL at it and runs the main loop until idle, and the callback leaves its findings in a
 * DateResult. The reference URL, the main bundle path and the logger block are shared state that
 * outlasts a single call, so a test that sets one has to consider what later tests will find.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "LWCommonUtility/LWCUAdditionalLogger.h"
#include "LWCommonUtility/LWCommonUtility.h"
#include "LWCommonUtility/LWRuntimeHelper.h"
#include "LWCommonUtility/NSDate+LWNetworkDate.h"
#include "Foundation/NSBundle.h"
#include "JQFoundation/NSFileManager+JQUtil.h"
#include "support/TestSupport.h"

namespace {

TEST(CommonUtilityTest, Md5OfTheUTF8Bytes) {
    EXPECT_EQ(LWCommonUtility::md5StringFromString(std::nullopt), std::nullopt);
    // An empty string is treated like a missing one: the result is nullopt, not the digest of zero
    // bytes.
    EXPECT_EQ(LWCommonUtility::md5StringFromString(""), std::nullopt);
    EXPECT_EQ(LWCommonUtility::md5StringFromString("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(LWCommonUtility::md5StringFromString("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST(CommonUtilityTest, AppVersionAndDescriptions) {
    kvtest::TempDir dir("kv-lwcu");
    ::unsetenv("KV_BUNDLE");
    kvtest::writeFile(dir.path() / "a.bundle/Info.json", R"({"CFBundleShortVersionString": "5.6.7"})");
    NSBundle::setMainBundlePath(dir.str() + "/a.bundle");
    EXPECT_EQ(LWCommonUtility::appVersionString(), "5.6.7");
    kvtest::writeFile(dir.path() / "b.bundle/Info.json", R"({})");
    // This bundle has an Info.json without the version key, so the result must be nullopt and not
    // the 5.6.7 of the bundle used before.
    NSBundle::setMainBundlePath(dir.str() + "/b.bundle");
    EXPECT_EQ(LWCommonUtility::appVersionString(), std::nullopt);

    auto object = std::make_shared<NSObject>();
    EXPECT_EQ(LWRuntimeHelper::customDescriptionOf(object), object->description());
    EXPECT_EQ(LWRuntimeHelper::customDescriptionOf(nullptr), "");
}

TEST(CommonUtilityTest, DoNotBackupMarksOrLogsTheError) {
    kvtest::TempDir dir("kv-lwcu");
    const auto file = dir.path() / "data.bin";
    kvtest::writeFile(file, "x");
    std::vector<std::string> records;
    // The block holds a reference to the local records, so it must be removed before this test
    // returns.
    LWCUAdditionalLogger::setBlock([&](int level, const char*, int, const char* prefix, const std::string& message) {
        records.push_back(std::to_string(level) + " " + prefix + " " + message);
    });
    LWCommonUtility::addDoNotBackupAttribute(file.string());
    EXPECT_TRUE(KVIsItemExcludedFromBackup(file.string()));
    EXPECT_TRUE(records.empty());

    LWCommonUtility::addDoNotBackupAttribute((dir.path() / "missing").string());
    // Removed before the assertion below, because a failing ASSERT leaves the test at once and the
    // logger would keep a block that refers to a destroyed vector.
    LWCUAdditionalLogger::setBlock(nullptr);
    ASSERT_EQ(records.size(), 1u);
    // The record is level, prefix and message joined by spaces, so the leading 5 is the level.
    // Only the start is compared, which leaves the wording of the error itself open.
    EXPECT_TRUE(records[0].starts_with("5 LWCU error to set do not backup attribute, error = ")) << records[0];
}

TEST(NetworkDateTest, HeaderParsing) {
    // Seconds since 1970 in GMT: 20802 whole days are 1797292800 seconds, and 08:05:09 adds 29109.
    EXPECT_EQ(LWParseNetworkDateHeader("Tue, 15 Dec 2026 08:05:09 GMT"), 1797321909.0);
    EXPECT_EQ(LWParseNetworkDateHeader("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777.0);
    // In order: empty, unknown month, a day February lacks, wrong time separators, hour 25, free
    // text, and the older form with a full weekday and two-digit year. Impossible values must be
    // refused, not rolled over into the next month or day.
    for (const char* bad : {"", "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 31 Feb 1994 08:49:37 GMT",
                            "Sun, 06 Nov 1994 08-49-37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT", "garbage text here ok",
                            "Sunday, 06-Nov-94 08:49:37 GMT"}) {
        EXPECT_EQ(LWParseNetworkDateHeader(bad), std::nullopt) << bad;
    }
}

// A one-shot HTTP server on 127.0.0.1 that answers each connection with the
// given header lines.
class TinyHTTPServer {
public:
    explicit TinyHTTPServer(std::string headerLines) : headers_(std::move(headerLines)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, which lets the system choose a free one;
        // getsockname then reads back the number needed for url().
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 4);
        // Started only after listen, so a client may connect as soon as the constructor returns;
        // its connection waits in the queue until accept takes it.
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyHTTPServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        // Comes last: the shutdown above makes a blocked accept return an error, which ends
        // serve(). Joining without it would wait forever.
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int requests() const { return requests_; }

private:
    // Handles one connection at a time until accept fails, which is how the destructor stops it.
    void serve() {
        for (;;) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[1024];
            // A request can arrive in several pieces, so reading goes on until the blank line that
            // ends the headers, or until the client closes or an error occurs.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // Counted before the answer goes out, so a client that has its response can rely on
            // requests() including it.
            ++requests_;
            // The status is 404 so that the tests show a date being taken from an unsuccessful
            // response too. The given header lines are pasted in as they are, so each must bring
            // its own line ending.
            const std::string response =
                "HTTP/1.1 404 Not Found\r\n" + headers_ + "Content-Length: 0\r\nConnection: close\r\n\r\n";
            // MSG_NOSIGNAL keeps a client that has already gone from ending the test process with
            // SIGPIPE.
            [[maybe_unused]] auto sent = ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    std::string headers_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// The callback writes the plain fields first and raises the atomic counter last, so a test that
// has seen calls == 1 can read date and queueLabel without a race.
struct DateResult {
    std::atomic<int> calls{0};
    std::optional<double> date;
    std::string queueLabel;
};

void fetchNetworkDate(const std::string& url, DateResult& result) {
    NSDate_setNetWorkDateReferenceURL(url);
    // The callback keeps a reference to result, which therefore has to outlive the request.
    NSDate_netWorkDateWithCompleteBlock([&result](std::optional<double> date) {
        result.date = date;
        result.queueLabel = dispatch_current_queue_label();
        ++result.calls;
    });
    RunLoop::main().runUntilIdle();  // the request is an activity of the loop
}

TEST(NetworkDateTest, DateOfAnyHTTPResponse) {
    TinyHTTPServer server("Date: Tue, 15 Dec 2026 08:05:09 GMT\r\n");
    DateResult result;
    fetchNetworkDate(server.url(), result);
    EXPECT_EQ(server.requests(), 1);
    ASSERT_EQ(result.calls, 1);
    EXPECT_EQ(result.date, 1797321909.0);
    // The callback must arrive on a queue other than the main one, though the main loop is what
    // the test runs.
    EXPECT_NE(result.queueLabel, "com.apple.main-thread");
}

TEST(NetworkDateTest, MissingDateGivesNilAndNoResponseNoCall) {
    {
        TinyHTTPServer server("Server: tiny\r\n");
        DateResult result;
        fetchNetworkDate(server.url(), result);
        // A response without a Date header still leads to one call, with nullopt; this differs
        // from the case below, where no response means no call at all.
        ASSERT_EQ(result.calls, 1);
        EXPECT_EQ(result.date, std::nullopt);
    }
    // Nothing listens on a port that was just released.
    std::string closedURL;
    {
        TinyHTTPServer gone("");
        // The address is copied out because the server, and with it the port, is gone at the end
        // of this block.
        closedURL = gone.url();
    }
    DateResult result;
    fetchNetworkDate(closedURL, result);
    EXPECT_EQ(result.calls, 0);
    // Moves the shared reference URL off the closed port, so later code does not inherit it.
    NSDate_setNetWorkDateReferenceURL("https://www.example.com/");
}

}  // namespace
