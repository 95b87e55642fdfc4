// Internal to the Net library: the transfer engine under URL sessions. One
// worker thread drives every HTTP transfer of the process through a curl
// multi handle. Callbacks run on that thread; they must not block. The
// request and result records are the engine's own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSInputStream.h"

namespace kvnet {

struct TransferRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::string> headerLines;  // "Name: value" ("Name;" for an empty value)
    std::shared_ptr<const NSData> body;    // nullptr: no body
    // A body read while it is sent, in place of `body`. The engine reads a
    // fresh copy of it (copyUnopened) for each try, so the stream itself is
    // never used up; a stream that cannot be copied is read itself, once.
    std::shared_ptr<NSInputStream> bodyStream;
    // Bytes of bodyStream to send: -1 takes the opened stream's
    // knownLength(), and when that is -1 too the body goes out chunked.
    int64_t bodyStreamLength = -1;
    bool decodeContent = true;             // offer and undo gzip/deflate/br
    long timeoutMs = 60000;                // the whole transfer, decoding included
    int64_t maxBodyBytes = 0;              // decoded body bytes allowed; 0: no limit
    std::optional<std::vector<NSData>> pinnedCertificates;  // DER; see NSURLSessionConfiguration
};

struct TransferResult {
    int curlCode = 0;                                          // CURLcode; CURLE_FILESIZE_EXCEEDED when the
                                                               // body outgrew maxBodyBytes
    std::string curlMessage;                                   // curl's explanation, for logs and underlying errors
    bool trustFailure = false;                                 // the server's certificate was refused
    NSErrorPtr bodyStreamError;  // why the body stream failed (curlCode CURLE_READ_ERROR), or could not be
                                 // read again (CURLE_SEND_FAIL_REWIND)
    long statusCode = 0;                                       // 0 when no response arrived
    std::string httpVersion;                                   // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // of the last response, as received
    NSData body;
};

class CurlEngine {
public:
    using Progress = std::function<void(int64_t sent, int64_t expected)>;
    using Received = std::function<void(int64_t received)>;
    using Done = std::function<void(TransferResult)>;

    static CurlEngine& shared();

    // Queues a transfer and answers its id (never 0). Done is called once on
    // the engine thread, unless the transfer is cancelled first; called on
    // the engine thread, the transfer begins at once, and Done may run before
    // start returns when it cannot begin at all.
    uint64_t start(TransferRequest request, Progress progress, Received received, Done done);
    // Drops a queued or running transfer; its Done will not be called. An
    // unknown id (finished already) is ignored.
    void cancel(uint64_t id);
    // Holds a queued or running transfer where it is (nothing more is sent
    // or received; the connection stays open) or lets it go on. Time spent
    // paused does not count toward the transfer's time-out. Called on the
    // engine thread it takes effect at once, otherwise on the engine's next
    // turn, after anything asked of the transfer before. An unknown id
    // (finished already) is ignored.
    void setPaused(uint64_t id, bool paused);
    // Runs a block on the engine thread. Posted from the engine thread
    // itself (a completion handler run there), the block runs on the
    // engine's next turn without a wake-up.
    void post(std::function<void()> block);
    // Whether the calling thread is the engine thread.
    static bool onEngineThread();

    ~CurlEngine();
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    struct Impl;

private:
    CurlEngine();
    std::unique_ptr<Impl> impl_;
};

}  // namespace kvnet
