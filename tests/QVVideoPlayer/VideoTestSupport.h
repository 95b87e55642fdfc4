// Shared set-up of the video tests: one container, bundle and local server
// (its videos and like endpoint) for the program, the shared proxy's cache in
// a folder of the program's own, a folder of short test-pattern clips the
// server can serve instead of the build's, and a plain HTTP getter for
// looking at what the proxy answers.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "LocalServer/KVBrandVideoServer.h"
#include "Media/AVFoundation.h"
#include "QVVideoPlayer/Proxy/QVVideoCacheProxy.h"
#include "QVVideoPlayer/QVVideoCacheManager.h"
#include "UIKit/KVTestDriver.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"

namespace videotest {

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }
    // Clips "one.mp4" (1 s), "two.mp4" (2 s) and "three.mp4" (3 s), 10 frames a second.
    const std::filesystem::path& clips() const { return clips_.path(); }
    const std::filesystem::path& proxyCache() const { return cache_.path(); }

private:
    Environment() : AppServerEnvironment("kv-video") {
        QVVideoCacheProxy::kvSetSharedCacheDirectory(cache_.str());
        // The like animation the build writes into the app bundle.
        copyBuiltBundle("like_animation.json");
        int seconds = 1;
        for (const char* name : {"one.mp4", "two.mp4", "three.mp4"})
            kvtest::writeFile(clips_.path() / name, KVMovieFileData(seconds++));
    }
    kvtest::TempDir clips_{"kv-video-clips"};
    kvtest::TempDir cache_{"kv-video-cache"};
};
inline Environment& env() { return Environment::shared(); }

struct Answer {
    long status = 0;
    std::string body;
    std::string contentRange;
    bool complete = false;  // the transfer ended without an error
};

inline size_t collectBody(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

inline size_t collectHeader(char* data, size_t size, size_t n, void* out) {
    const std::string line(data, size * n);
    if (line.rfind("Content-Range:", 0) == 0 || line.rfind("content-range:", 0) == 0) {
        auto* answer = static_cast<Answer*>(out);
        answer->contentRange = line.substr(14);
        answer->contentRange.erase(0, answer->contentRange.find_first_not_of(' '));
        while (!answer->contentRange.empty() && (answer->contentRange.back() == '\r' || answer->contentRange.back() == '\n'))
            answer->contentRange.pop_back();
    }
    return size * n;
}

// A GET over loopback, with an optional "Range: bytes=<range>".
inline Answer get(const std::string& url, const std::string& range = "") {
    Answer answer;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    if (!range.empty()) headers = curl_slist_append(headers, ("Range: bytes=" + range).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    answer.complete = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace videotest
