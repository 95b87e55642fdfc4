// URLs handed to the router from outside (push payloads, web pages, other
// apps): matched against the registered routes, and read as the app's route
// model, which unwraps an app URL carried in the query of another. The input
// is one URL.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "JQFoundation/NSString+JQURL.h"
#include "JQRouter/JQRouteModel.h"
#include "LWR3/LWR3PathMatcher.h"

namespace {

// A registration as the controller router keeps them: its URL strings.
class Registration : public NSObject {
public:
    explicit Registration(std::vector<std::string> urls) : urls_(std::move(urls)) {}
    const std::vector<std::string>& urls() const { return urls_; }

private:
    std::vector<std::string> urls_;
};

// The routes an app of this shape registers, made and compiled once.
const LWR3PathMatcher& matcher() {
    static const std::vector<std::shared_ptr<Registration>> registrations = {
        std::make_shared<Registration>(std::vector<std::string>{"zuderezado://login", "brisval://login"}),
        std::make_shared<Registration>(std::vector<std::string>{"brisval://goods/{goodsId}",
                                                                "brisval://goods/{goodsId}/comments"}),
        std::make_shared<Registration>(std::vector<std::string>{"brisval://store/{storeId:\\d+}/session/{sessionId}"}),
        std::make_shared<Registration>(std::vector<std::string>{"brisval://order/{orderNo:[A-Z]{2}\\d{8}}"}),
        std::make_shared<Registration>(std::vector<std::string>{"brisval://jqwebview", "/h5/{page}"}),
        std::make_shared<Registration>(std::vector<std::string>{"brisval://tab/{index:\\d}"}),
    };
    static const LWR3PathMatcher* compiled = [] {
        auto* m = new LWR3PathMatcher(registrations);
        m->compile();
        return m;
    }();
    return *compiled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);

    LWR3CaptureDictionary params;
    if (!matcher().matchURLMatchedParams(url, params) && !params.empty()) __builtin_trap();

    if (auto model = JQRouteModel::modelWithURL(url)) {
        (void)model->urlPath();
        (void)model->query.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    (void)queryDictionary(url);
    (void)basicUrl(url);
    (void)hostUrlString(url);
    (void)scheme(url);
    (void)urlDecode(url);
    (void)urlEncode(url);
    (void)stringByAddQueryString(url, "from=push&t=1");
    (void)appendQueryParameters(url, {{"channel", "push"}, {"id", "a&b=c"}});
    (void)isGifImageUrl(url);
    (void)isAppStoreUrl(url);
    return 0;
}
