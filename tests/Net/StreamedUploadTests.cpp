// Request bodies read while they are sent: input streams over memory and
// files, upload tasks from a file or a streamed request, and multipart forms
// whose file parts come from disk piece by piece, against the local server's
// upload endpoint (which reads the parts back as they arrive).
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "LocalServer/KVRequestCacheServer.h"
#include "NetTestSupport.h"
#include "support/PeakMemory.h"

using namespace nettest;
using namespace std::string_literals;

namespace {

// Sends bodies from files, streams and multipart forms to the local server and compares what the
// server reports with what was put in. File content, one-shot streams and expected strings come
// from one byte function of the position, so they can be built separately and still be matched by
// digest. The tests that send make a task with a recorder and hand both to runTask, which resumes
// the task, turns the main run loop until idle and returns the recorded outcome. Several tests
// depend on the order of steps: a file is written, altered or removed between making the request
// or task and running it, which shows when the file is looked at.
class ProgressDelegate : public NSURLSessionDelegate {
public:
    std::vector<int64_t> totals;  // totalBytesSent of each report, in order
    // The expected total given with each report, index for index with totals.
    std::vector<int64_t> expected;
    // Sum of the single increments, kept apart from totals so that a test can check the two
    // against each other.
    int64_t summed = 0;

    void didSendBodyData(const std::shared_ptr<NSURLSession>&, const std::shared_ptr<NSURLSessionTask>&,
                         int64_t bytesSent, int64_t totalBytesSent, int64_t totalBytesExpectedToSend) override {
        summed += bytesSent;
        totals.push_back(totalBytesSent);
        expected.push_back(totalBytesExpectedToSend);
    }
};

// Bytes of every value, in a pattern that repeats only after 977 × 256.
char patternByte(uint64_t i) {
    // Without the i / 977 term the bytes would repeat every 256 positions, so all 4096-byte pieces
    // would look alike and two that changed places would go unnoticed. Position 1 gives 131;
    // position 977 gives 127987 + 1 = 127988, whose low byte is 244.
    return static_cast<char>((i * 131 + i / 977) & 0xff);
}

// Writes `size` pattern bytes a megabyte at a time (never the whole file in
// memory) and answers the upload endpoint's digest of them.
std::string writePatternFile(const std::string& path, uint64_t size) {
    // The destructor flushes and closes the file on return, so a caller that uses the path
    // afterwards does not meet a half-written file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    KVRequestCache::PartDigest digest;
    std::string chunk;
    for (uint64_t at = 0; at < size;) {
        // The last chunk takes what is left: 64 MiB goes out in 64 chunks, 300001 bytes in a
        // single one. A size of 0 skips the loop and leaves an empty file.
        const uint64_t n = std::min<uint64_t>(1 << 20, size - at);
        chunk.resize(n);
        // Counted from the start of the file, not of the chunk, so the chunk size leaves no trace
        // in the content.
        for (uint64_t i = 0; i < n; ++i) chunk[i] = patternByte(at + i);
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        digest.add(chunk.data(), n);
        at += n;
    }
    return digest.hex();
}

// Reads until the stream answers 0 (its end) or a negative number (a failure). On failure the
// bytes read so far are dropped for a marker, so a comparison with the expected text fails visibly
// instead of on a short string. The stream must already be open, as read answers -1 before that.
std::string readAll(NSInputStream& stream, size_t piece) {
    std::string out;
    std::vector<uint8_t> buffer(piece);
    long n;
    while ((n = stream.read(buffer.data(), buffer.size())) > 0) out.append(buffer.begin(), buffer.begin() + n);
    return n < 0 ? "<error>" : out;
}

// A stream of `size` pattern bytes whose length is not known ahead and that
// can be read only once (a body the session must send chunked).
class OneShotStream final : public NSInputStream {
public:
    explicit OneShotStream(uint64_t size) : size_(size) {}

protected:
    // Nothing needs opening. Only opening and reading are overridden here, so the length and the
    // copying stay as the base class has them; the test that uses this stream expects an unknown
    // length and a second send that fails.
    bool openSource(NSErrorPtr&) override { return true; }
    // Goes on from where the last read stopped and never goes back. Once all bytes are out, n is
    // 0, which the reader takes as the end.
    long readSource(uint8_t* buffer, unsigned long maxLength, NSErrorPtr&) override {
        const uint64_t n = std::min<uint64_t>(maxLength, size_ - at_);
        for (uint64_t i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(patternByte(at_ + i));
        at_ += n;
        return static_cast<long>(n);
    }

private:
    // at_ stays at or below size_, because each read is capped by the difference. That keeps the
    // unsigned size_ - at_ from wrapping round to a huge number.
    uint64_t size_, at_ = 0;
};

class StreamedUploadTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        KVRequestCache::install(server());
        dir_ = std::make_unique<kvtest::TempDir>("kv-upload");
    }

    std::string path(const std::string& name) const { return (dir_->path() / name).string(); }

    // Leaves the body and its Content-Type to the caller: applyBodyStream sets both for a form,
    // while the test of refused bodies sets the type by hand.
    NSMutableURLRequest uploadRequest(bool https = true) {
        NSMutableURLRequest request(url(KVServerHost::API, KVRequestCache::kUploadPath, https));
        request.setHTTPMethod("POST");
        return request;
    }

    // `out` must be the outcome that this task's recorder fills. Exactly one call is expected,
    // which catches a completion that never came as well as one that came twice. The checks are
    // not fatal, so the outcome is returned even when they fail and callers still have to look at
    // its error and status.
    static Outcome runTask(const std::shared_ptr<NSURLSessionTask>& task, const std::shared_ptr<Outcome>& out) {
        task->resume();
        EXPECT_TRUE(RunLoop::main().runUntilIdle(120));
        EXPECT_EQ(out->calls, 1);
        return *out;
    }

    // Set in SetUp, so path() may be called only after it. GoogleTest makes a new fixture object
    // for each test, and the directory object goes with it.
    std::unique_ptr<kvtest::TempDir> dir_;
};

}  // namespace

// Puts streams from memory and from files through the same checks. Every piece size reads its own
// copy, since a stream runs through its bytes once.
TEST_F(StreamedUploadTest, StreamsGiveTheirBytesInAnyPieceSize) {
    // The s suffix keeps the zero byte and what follows it; a string made from the bare literal
    // would stop there. The length is 10 + 2 + 6 + 1 + 4 = 23, the figure in the table below.
    const std::string content = "first line\r\nsecond\0line"s;
    kvtest::writeFile(path("plain.txt"), content);
    struct Case {
        const char* record;
        std::shared_ptr<NSInputStream> stream;
        std::string bytes;
        // -1 means not known yet: a file stream learns its length on opening, a memory stream has
        // it from the start.
        int64_t lengthBeforeOpen, lengthAfterOpen;
    } cases[] = {
        {"data", NSInputStream::inputStreamWithData(bytes(content)), content, 23, 23},
        {"empty data", NSInputStream::inputStreamWithData(NSData()), "", 0, 0},
        {"file", NSInputStream::inputStreamWithFileAtPath(path("plain.txt")), content, -1, 23},
        {"file URL", NSInputStream::inputStreamWithURL(*NSURL::fileURLWithPath(path("plain.txt"))), content, -1, 23},
    };
    for (Case& c : cases) {
        ASSERT_NE(c.stream, nullptr) << c.record;
        EXPECT_EQ(c.stream->knownLength(), c.lengthBeforeOpen) << c.record;
        EXPECT_EQ(c.stream->read(nullptr, 0), -1) << c.record << ": not open yet";
        // Pieces of 5 ask for the 23 bytes as four full reads and one of 3; 4096 is more than the
        // whole content.
        for (size_t piece : {1, 5, 4096}) {
            auto copy = c.stream->copyUnopened();
            ASSERT_NE(copy, nullptr) << c.record;
            copy->open();
            EXPECT_EQ(copy->streamStatus(), NSStreamStatusOpen) << c.record;
            EXPECT_EQ(copy->knownLength(), c.lengthAfterOpen) << c.record;
            EXPECT_EQ(readAll(*copy, piece), c.bytes) << c.record << " in pieces of " << piece;
            EXPECT_EQ(copy->streamStatus(), NSStreamStatusAtEnd) << c.record;
            EXPECT_FALSE(copy->hasBytesAvailable()) << c.record;
            copy->close();
            EXPECT_EQ(copy->streamStatus(), NSStreamStatusClosed) << c.record;
        }
        // The copies left the original unread.
        EXPECT_EQ(c.stream->streamStatus(), NSStreamStatusNotOpen) << c.record;
    }
    // A URL that is not a file URL gives no stream at all, unlike a missing file, which gives one
    // that fails on opening.
    EXPECT_EQ(NSInputStream::inputStreamWithURL(*NSURL::URLWithString("https://example.test/a")), nullptr);

    // The failure comes from open(), not from making the stream. It leaves the error status, a
    // code and a text with the file's name, and a later read answers -1.
    auto missing = NSInputStream::inputStreamWithFileAtPath(path("missing.txt"));
    missing->open();
    EXPECT_EQ(missing->streamStatus(), NSStreamStatusError);
    ASSERT_TRUE(missing->streamError());
    EXPECT_EQ(missing->streamError()->code, NSFileReadNoSuchFileError);
    EXPECT_NE(missing->streamError()->localizedDescription().find("missing.txt"), std::string::npos);
    uint8_t byte;
    EXPECT_EQ(missing->read(&byte, 1), -1);

    // POSIX open() succeeds on a directory when only reading is asked for, so that call alone
    // cannot tell a folder from a file.
    auto folder = NSInputStream::inputStreamWithFileAtPath(dir_->str());
    folder->open();
    EXPECT_EQ(folder->streamStatus(), NSStreamStatusError) << "a folder is not a body";
}

// Puts the ways of adding a part into one form and requires the stream to give byte for byte what
// body() builds in memory.
TEST_F(StreamedUploadTest, MultipartStreamIsTheSameBodyAsTheFormInMemory) {
    kvtest::writeFile(path("clip.bin"), std::string(10000, 'c'));
    // A fixed boundary, so that the text searched for below can be written out.
    KVMultipartFormData form("B0");
    form.appendPartWithFormData(bytes("今天"), "content");
    form.appendPartWithFileData(NSData(6000, 0x5a), "big", "big.bin", "application/octet-stream");
    ASSERT_TRUE(form.appendPartWithFileURL(*NSURL::fileURLWithPath(path("clip.bin")), "clip", "clip.bin", "video/mp4"));
    form.appendPartWithHeaders({{"Content-Disposition", "form-data; name=\"raw\""}}, bytes("r"));

    const std::string inMemory = text(form.body());
    auto stream = form.bodyStream();
    EXPECT_EQ(stream->knownLength(), form.contentLength());
    EXPECT_EQ(form.contentLength(), static_cast<int64_t>(inMemory.size()));
    // Pieces of 7 end in the middle of boundaries and headers, 4096 in the middle of the two large
    // parts, and 65536 is more than the whole body of a little over 16000 bytes.
    for (size_t piece : {7, 4096, 65536}) {
        auto copy = stream->copyUnopened();
        copy->open();
        EXPECT_EQ(readAll(*copy, piece), inMemory) << "pieces of " << piece;
    }
    // The file's bytes must stand directly between the blank line after the part's headers and the
    // line break before the next boundary, with nothing added or lost.
    EXPECT_NE(inMemory.find("name=\"clip\"; filename=\"clip.bin\"\r\nContent-Type: video/mp4\r\n\r\n" +
                            std::string(10000, 'c') + "\r\n--B0"),
              std::string::npos);

    NSMutableURLRequest request = uploadRequest();
    form.applyBodyStream(request);
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Length"), std::to_string(inMemory.size()));
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=B0");
    EXPECT_FALSE(request.HTTPBody());
    // Setting plain data after the stream must drop the stream.
    request.setHTTPBody(bytes("x"));
    EXPECT_EQ(request.HTTPBodyStream(), nullptr) << "a request has a body or a stream, never both";
}

// The file part stands between two small ones, so the stream has to pass from memory to disk and
// back within one body.
TEST_F(StreamedUploadTest, LargeFileGoesOutInPiecesWithProgressAndLittleMemory) {
    constexpr uint64_t kFileSize = 64ull << 20;
    const std::string digest = writePatternFile(path("movie.bin"), kFileSize);

    KVMultipartFormData form;
    form.appendPartWithFormData(bytes("Spring & sale"), "title");
    NSErrorPtr error;
    ASSERT_TRUE(form.appendPartWithFileURL(*NSURL::fileURLWithPath(path("movie.bin")), "movie", "movie.bin",
                                           "video/mp4", &error));
    form.appendPartWithFileData(bytes("{\"a\":1}"), "meta", "meta.json", "application/json");
    // Plain HTTP: over TLS the TLS library frees and takes its record
    // buffers anew for every record, and under AddressSanitizer freed memory
    // is held back (quarantined) rather than reused, so the figure would
    // count those buffers many times over instead of what the upload holds.
    // Streaming over TLS is covered by the other uploads here.
    NSMutableURLRequest request = uploadRequest(false);
    form.applyBodyStream(request);

    auto delegate = std::make_shared<ProgressDelegate>();
    auto session = mainQueueSession(nullptr, delegate);
    auto out = std::make_shared<Outcome>();
    auto task = session->uploadTaskWithStreamedRequest(request, recorder(out));
    // The length is known before the task runs, so progress can be given against a real total.
    EXPECT_EQ(task->countOfBytesExpectedToSend(), form.contentLength());

    // The peak resident memory of the whole process (client and in-process
    // server) while the upload runs, read from /proc/self/status: the peak
    // (VmHWM) is first reset to the present (clear_refs 5) where the kernel
    // allows it, else the growth counts from the earlier peak, which only
    // makes the check laxer. A body read whole would add at least the file's
    // 64 MiB; streamed it adds buffers.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // A negative answer is taken as 0, so the whole peak then counts as growth and the check gets
    // stricter, not laxer.
    const long before = std::max(kvtest::processStatusKB("VmRSS"), 0L);
    Outcome o = runTask(task, out);
    // Read straight after the upload: the peak never falls, so memory taken by the parsing below
    // would otherwise count as well.
    const long peak = kvtest::processStatusKB("VmHWM");
    ASSERT_EQ(o.error, nullptr) << o.describe();
    ASSERT_EQ(o.status(), 200) << text(o.data);
    // Without this, a peak that could not be read would pass the next check without anything
    // having been measured.
    ASSERT_GT(peak, 0);
    // Both figures are in kB, so the limit is 16 MiB, a quarter of the file. A body held whole
    // would add 65536 kB.
    EXPECT_LT(peak - before, 16 * 1024) << "peak grew by " << (peak - before) << " kB for a 64 MiB file";

    const nlohmann::json answer = o.json();
    EXPECT_EQ(answer["contentType"], form.contentType());
    // What the server should have read, in the order the parts were appended.
    struct Part {
        const char* name;
        const char* filename;
        const char* contentType;
        uint64_t size;
        std::string digest;
    } expected[] = {
        {"title", "", "", 13, KVRequestCache::partDigest("Spring & sale")},
        {"movie", "movie.bin", "video/mp4", kFileSize, digest},
        {"meta", "meta.json", "application/json", 7, KVRequestCache::partDigest("{\"a\":1}")},
    };
    // Fatal on purpose: the loop below indexes the server's list by the length of this one.
    ASSERT_EQ(answer["parts"].size(), std::size(expected)) << answer.dump();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Part& want = expected[i];
        const nlohmann::json& got = answer["parts"][i];
        EXPECT_EQ(got["name"], want.name);
        EXPECT_EQ(got["filename"], want.filename) << want.name;
        EXPECT_EQ(got["contentType"], want.contentType) << want.name;
        EXPECT_EQ(got["size"], want.size) << want.name;
        EXPECT_EQ(got["digest"], want.digest) << want.name;
    }

    // Progress came as the bytes left, rising to the whole body.
    ASSERT_GT(delegate->totals.size(), 4u);
    // Sorted and without equal neighbours together mean strictly rising: 10, 20, 20 is sorted but
    // fails the second check.
    EXPECT_TRUE(std::is_sorted(delegate->totals.begin(), delegate->totals.end()));
    EXPECT_EQ(std::adjacent_find(delegate->totals.begin(), delegate->totals.end()), delegate->totals.end())
        << "every report moves on";
    // A first report below the full length shows that progress did not come only once everything
    // had gone.
    EXPECT_LT(delegate->totals.front(), form.contentLength());
    // contentLength() counts boundaries and part headers too, so this is more than the file's 64
    // MiB.
    EXPECT_EQ(delegate->totals.back(), form.contentLength());
    // The increments must add up to the last total; a report lost or counted twice would set them
    // apart.
    EXPECT_EQ(delegate->summed, form.contentLength());
    EXPECT_EQ(delegate->expected.back(), form.contentLength());
    EXPECT_EQ(task->countOfBytesSent(), form.contentLength());
}

// The file changes after the form has counted it and before the task runs. The upload must then
// fail, as the bytes on disk no longer fit the length announced.
TEST_F(StreamedUploadTest, FilePartChangedOrGoneBeforeSendingFailsTheUpload) {
    struct Case {
        const char* record;
        std::function<void(const std::string& file)> change;
        // A missing file has a code of its own; a file whose size has changed gives the general
        // one, so only the text tells which file it was.
        long code;
    } cases[] = {
        {"removed", [](const std::string& file) { ::unlink(file.c_str()); }, NSURLErrorFileDoesNotExist},
        {"cut short", [](const std::string& file) { ::truncate(file.c_str(), 100); }, NSURLErrorUnknown},
        {"grown", [](const std::string& file) { std::ofstream(file, std::ios::app) << "more"; }, NSURLErrorUnknown},
    };
    for (const Case& c : cases) {
        // Clears the server's record for each case, so a request that slipped through in one is
        // not blamed on the next.
        server().clearRequests();
        const std::string file = path(std::string(c.record) + ".bin");
        kvtest::writeFile(file, std::string(200000, 'z'));
        KVMultipartFormData form;
        form.appendPartWithFormData(bytes("kept"), "note");
        ASSERT_TRUE(form.appendPartWithFileURL(*NSURL::fileURLWithPath(file), "clip", "clip.bin", "video/mp4"))
            << c.record;
        NSMutableURLRequest request = uploadRequest();
        form.applyBodyStream(request);
        // Comes after applyBodyStream, so the Content-Length header still counts 200000 bytes for
        // this part, while the file now has none, 100 or 200004.
        c.change(file);

        auto out = std::make_shared<Outcome>();
        Outcome o = runTask(mainQueueSession()->uploadTaskWithStreamedRequest(request, recorder(out)), out);
        ASSERT_TRUE(o.error) << c.record << ": reported as success";
        EXPECT_EQ(o.error->code, c.code) << c.record << ": " << o.describe();
        EXPECT_EQ(o.response, nullptr) << c.record;
        EXPECT_NE(o.describe().find(file), std::string::npos) << c.record << ": the error names the file, "
                                                              << o.describe();
        EXPECT_TRUE(server().requests(KVServerHost::API, KVRequestCache::kUploadPath).empty())
            << c.record << ": nothing is sent without its file";
    }
}

// The task is made before its file exists and run after the file is written; then the file is
// removed and the same request must fail.
TEST_F(StreamedUploadTest, UploadFromFileReadsTheFileWhenItSends) {
    // Reports what arrived: the size as a number and Content-Length as header text, hence 300001
    // and "300001" in the checks.
    server().route(KVServerHost::API, "POST", "/echo/size", [](const KVServerRequest& r) {
        return KVServerResponse::json({{"size", r.body.size()},
                                       {"digest", KVRequestCache::partDigest(r.body)},
                                       {"length", r.header("Content-Length")}});
    });
    const std::string file = path("report.log");
    NSMutableURLRequest request(url(KVServerHost::API, "/echo/size"));
    request.setHTTPMethod("POST");
    request.setValue("application/octet-stream", "Content-Type");
    // Were this body sent instead of the file, the size would come back as 29.
    request.setHTTPBody(bytes("ignored: the file is the body"));
    auto session = mainQueueSession();

    // Written after the task was made: the file is read when it is sent.
    auto out = std::make_shared<Outcome>();
    auto task = session->uploadTaskWithRequestFromFile(request, *NSURL::fileURLWithPath(file), recorder(out));
    const std::string digest = writePatternFile(file, 300001);
    Outcome o = runTask(task, out);
    ASSERT_EQ(o.error, nullptr) << o.describe();
    ASSERT_EQ(o.status(), 200) << text(o.data);
    EXPECT_EQ(o.json()["size"], 300001);
    EXPECT_EQ(o.json()["length"], "300001");
    EXPECT_EQ(o.json()["digest"], digest);

    ::unlink(file.c_str());
    // A fresh outcome, since runTask expects one call on the outcome it is given.
    auto gone = std::make_shared<Outcome>();
    Outcome failed = runTask(session->uploadTaskWithRequestFromFile(request, *NSURL::fileURLWithPath(file),
                                                                    recorder(gone)),
                             gone);
    EXPECT_EQ(failed.errorCode(), NSURLErrorFileDoesNotExist) << failed.describe();
    // Still the one request from the first upload: the failed one never reached the server.
    EXPECT_EQ(server().requests(KVServerHost::API, "/echo/size").size(), 1u);
}

// With no length to announce, the body has to go out in chunks, and since the stream cannot be
// rewound it can be sent just once.
TEST_F(StreamedUploadTest, StreamOfUnknownLengthGoesChunkedAndOnlyOnce) {
    server().route(KVServerHost::API, "POST", "/echo/size", [](const KVServerRequest& r) {
        return KVServerResponse::json({{"size", r.body.size()},
                                       {"digest", KVRequestCache::partDigest(r.body)},
                                       {"chunked", r.header("Transfer-Encoding")}});
    });
    constexpr uint64_t kSize = 1 << 20;
    std::string expected(kSize, '\0');
    // Built from the same function as the stream's bytes, so the digests match only if the server
    // put the chunks together in order.
    for (uint64_t i = 0; i < kSize; ++i) expected[i] = patternByte(i);

    NSMutableURLRequest request(url(KVServerHost::API, "/echo/size"));
    request.setHTTPMethod("POST");
    request.setValue("application/octet-stream", "Content-Type");
    request.setHTTPBodyStream(std::make_shared<OneShotStream>(kSize));
    auto session = mainQueueSession();
    auto out = std::make_shared<Outcome>();
    auto task = session->uploadTaskWithStreamedRequest(request, recorder(out));
    // With no length to be had from the stream, the task has to say so rather than give 0 or a
    // guess.
    EXPECT_EQ(task->countOfBytesExpectedToSend(), NSURLSessionTransferSizeUnknown);
    Outcome o = runTask(task, out);
    ASSERT_EQ(o.error, nullptr) << o.describe();
    ASSERT_EQ(o.status(), 200) << text(o.data);
    EXPECT_EQ(o.json()["size"], kSize);
    EXPECT_EQ(o.json()["digest"], KVRequestCache::partDigest(expected));
    EXPECT_EQ(o.json()["chunked"], "chunked");

    // The stream is used up: sending the request again cannot read it.
    auto again = std::make_shared<Outcome>();
    Outcome second = runTask(session->uploadTaskWithStreamedRequest(request, recorder(again)), again);
    EXPECT_EQ(second.errorCode(), NSURLErrorRequestBodyStreamExhausted) << second.describe();
    // The count stays at 1, so the second try fails before a request reaches the server.
    EXPECT_EQ(server().requests(KVServerHost::API, "/echo/size").size(), 1u);
}

// Status 307 tells the client to repeat the same method with the same body. The first request has
// already used the stream, so this works only with a body that can be read from its start again,
// such as a form's, unlike the one-shot stream above.
TEST_F(StreamedUploadTest, RedirectThatKeepsTheMethodSendsTheStreamAgain) {
    server().route(KVServerHost::API, "POST", "/moved", [](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::text("", "text/plain", 307);
        // A path without a host is resolved against the URL of the first request, so the second
        // goes to the same server.
        r.headers.emplace_back("Location", KVRequestCache::kUploadPath);
        return r;
    });
    KVMultipartFormData form;
    form.appendPartWithFileData(NSData(70000, 0x33), "blob", "blob.bin", "application/octet-stream");
    NSMutableURLRequest request(url(KVServerHost::API, "/moved"));
    request.setHTTPMethod("POST");
    form.applyBodyStream(request);
    auto out = std::make_shared<Outcome>();
    Outcome o = runTask(mainQueueSession()->uploadTaskWithStreamedRequest(request, recorder(out)), out);
    ASSERT_EQ(o.error, nullptr) << o.describe();
    ASSERT_EQ(o.json()["parts"].size(), 1u) << text(o.data);
    EXPECT_EQ(o.json()["parts"][0]["size"], 70000);
    // The same byte as the 0x33 the part was filled with, so a second sending that began midway
    // would differ in size and digest.
    EXPECT_EQ(o.json()["parts"][0]["digest"], KVRequestCache::partDigest(std::string(70000, '\x33')));
}

// Sends the same raw file under two content types, then a proper form, to show that a refusal does
// not stop the endpoint.
TEST_F(StreamedUploadTest, UploadEndpointRefusesABodyThatIsNotAForm) {
    const std::string file = path("raw.bin");
    writePatternFile(file, 500000);
    auto session = mainQueueSession();
    // In the second case the type is right but the boundary never occurs. Neighbouring pattern
    // bytes differ by 131 or 132 modulo 256, so the file cannot contain the two hyphens that open
    // a boundary line.
    struct Case {
        const char* record;
        std::string contentType;
        int status;
    } cases[] = {
        {"raw bytes", "application/octet-stream", 400},
        {"a form with no boundary in the body", "multipart/form-data; boundary=absent", 400},
    };
    for (const Case& c : cases) {
        NSMutableURLRequest request = uploadRequest();
        request.setValue(c.contentType, "Content-Type");
        auto out = std::make_shared<Outcome>();
        Outcome o = runTask(session->uploadTaskWithRequestFromFile(request, *NSURL::fileURLWithPath(file), recorder(out)),
                            out);
        // A 400 is an answer like any other: the task ends without an error and the refusal shows
        // in the status and the JSON.
        ASSERT_EQ(o.error, nullptr) << c.record << ": " << o.describe();
        EXPECT_EQ(o.status(), c.status) << c.record << ": " << text(o.data);
        EXPECT_TRUE(o.json().contains("error")) << c.record;
    }
    // The server goes on answering on new connections.
    KVMultipartFormData form;
    form.appendPartWithFormData(bytes("after"), "note");
    NSMutableURLRequest request = uploadRequest();
    form.applyBodyStream(request);
    auto out = std::make_shared<Outcome>();
    Outcome o = runTask(session->uploadTaskWithStreamedRequest(request, recorder(out)), out);
    ASSERT_EQ(o.status(), 200) << o.describe();
    EXPECT_EQ(o.json()["parts"][0]["name"], "note");
}
