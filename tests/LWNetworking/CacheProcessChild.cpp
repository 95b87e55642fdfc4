// The second app process of the response cache tests: opens the cache of
// the container it is given, as another launch of the app would, with the
// clock set to the given time (seconds since 1970).
//
//   lw-cache-child <container> <time> read <key>   prints the stored body
//                                                   (exit 3: no entry)
//   lw-cache-child <container> <time> write <n>    stores n answers under the
//                                                   keys "child-0"...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Dispatch/KVClock.h"
#include "Foundation/NSPathUtilities.h"
#include "LWNetworking/Cache/LWCacheManager.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    KVAppContainer::setRoot(argv[1]);
    const double now = std::atof(argv[2]);
    KVClock::useManualClock(now);
    auto manager = LWCacheManager::create();
    const std::string mode = argv[3];
    if (mode == "read") {
        LWURLRequest request(NSURL::URLWithString("https://unused.test/"));
        request.setLw_cacheKey(argv[4]);
        auto stored = manager->responseFromStoreWithRequest(request);
        if (!stored || !stored->response) return 3;
        const NSData& body = stored->response->data();
        std::fwrite(body.data(), 1, body.size(), stdout);
        return 0;
    }
    if (mode == "write") {
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            const std::string key = "child-" + std::to_string(i);
            auto record = std::make_shared<LWCachedResponse>();
            record->requestKey = key;
            record->createDate = now;
            record->expireDate = now + 600;
            const std::string body = "child body " + std::to_string(i);
            record->response = std::make_shared<NSCachedURLResponse>(
                std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("https://api.test/" + key), 200, "HTTP/1.1",
                                                    NSHTTPURLResponse::HeaderLines{}),
                NSData(body.begin(), body.end()));
            if (!record->save()) return 4;
        }
        return 0;
    }
    return 2;
}
