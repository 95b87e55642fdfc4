// The set-up of tests whose views load remote pictures through the web
// image library: the app server environment, the WebP coder the launch
// module adds, the local server's certificate as the image downloader's
// trust anchor, and the local CDN host counted as an image-CDN host (so
// thumbnail addresses get their resizing query). Pictures are made here
// with the drawing layer's encoders and published on the CDN host. Link
// JQWebImage, JQFoundation, QVNetworking and KVLocalServer.
#pragma once

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "Graphics/ImageIO.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "LocalServer/KVBrandResourceServer.h"
#include "support/AppServerEnvironment.h"

namespace kvtest {

// What the web image launch module does before the first screen, with the
// local server's certificate pinned: pictures come from its CDN host.
inline void startWebImageLoader() {
    std::make_shared<JQLifecycleWebImage>()->applicationWillFinishLaunchingWithOptions(nullptr, {});
    const std::string der = readFile(KVTestServerCertificateDER);
    KVImageDownloader::sharedDownloader()->setPinnedCertificates(std::vector<NSData>{NSData(der.begin(), der.end())});
}

class WebImageTestEnvironment : public AppServerEnvironment {
public:
    static WebImageTestEnvironment& shared() {
        static WebImageTestEnvironment environment;
        return environment;
    }

    // A fresh server and container (so an empty disk cache), empty memory
    // cache, no failed URLs. Work still under way lands first: a picture
    // written to the disk cache after the wipe would answer the next test.
    void reset() {
        RunLoop::main().runUntilIdle(10);
        server().reset();
        wipeContainer();
        auto manager = KVWebImageManager::sharedManager();
        manager->imageCache()->clearMemory();
        manager->removeAllFailedURLs();
        JQURLSettings::setImageCDNHosts({NSURL::URLWithString(server().baseURL(KVServerHost::CDN))->host()});
    }

    // A w x h picture of one colour, as PNG (or JPEG) bytes. Made once per
    // process for each size and colour: the banner cases publish the same
    // few pictures again and again, and encoding them is most of their time.
    static std::string picture(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool jpeg = false) {
        static std::mutex mutex;
        static std::map<std::tuple<int, int, uint8_t, uint8_t, uint8_t, bool>, std::string> made;
        std::lock_guard lock(mutex);
        std::string& bytes = made[{w, h, r, g, b, jpeg}];
        if (!bytes.empty()) return bytes;
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        const uint8_t pixel[4] = {r, g, b, 255};
        for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], pixel, 4);
        auto image = CGImage::createWithRGBA(w, h, rgba.data(), 0, jpeg);
        const auto data = jpeg ? KVImageEncodeJPEG(*image, 0.9) : KVImageEncodePNG(*image);
        bytes.assign(data->begin(), data->end());
        return bytes;
    }

    // Serves the bytes under "/qv-backend/images/<name>" and answers its URL.
    std::string publish(const std::string& name, const std::string& bytes, const std::string& type = "image/png") {
        return KVBrandResource::publishImage(server(), name, bytes, type);
    }
    // "banner-<n>.jpg" (n from 1), w x h, in one of four brand colours.
    std::string publishBanner(int n, int w = 750, int h = 467) {
        static const uint8_t colours[][3] = {{230, 0, 18}, {0, 64, 152}, {43, 171, 82}, {255, 207, 71}};
        const auto* c = colours[(n - 1) % 4];
        return publish("banner-" + std::to_string(n) + ".jpg", picture(w, h, c[0], c[1], c[2], true), "image/jpeg");
    }
    // The requests the CDN host saw for a published picture.
    std::vector<KVServerRequest> requestsFor(const std::string& name) {
        return server().requests(KVServerHost::CDN, "/qv-backend/images/" + name);
    }

private:
    WebImageTestEnvironment() : AppServerEnvironment("kv-webimage-views") {
        startWebImageLoader();
    }
};

}  // namespace kvtest
