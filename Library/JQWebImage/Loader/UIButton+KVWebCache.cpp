/*
 * Each button carries two pairs of maps as associated objects, one pair for its image and one for
 * its background image, keyed by control state. One map holds the state's last operation, the
 * other a token naming its newest load. A load cancels the state's old operation, puts the
 * placeholder in, stores a new token and then asks the shared manager. When the answer comes, the
 * token decides whether the picture still belongs on the button.
 */
#include "JQWebImage/Loader/UIButton+KVWebCache.h"

#include <map>

#include "JQWebImage/Loader/KVWebImageManager.h"

namespace {

// Only the addresses of these constants are used, as distinct keys for associated objects; their
// value is not read.
const char kImageOperationsKey = 0;
const char kBackgroundOperationsKey = 0;
// Each state's current load: an answer already on its way to the main queue
// when a newer load of that state started is not shown.
const char kImageLoadsKey = 0;
const char kBackgroundLoadsKey = 0;

using Operations = std::map<UIControlState, std::shared_ptr<KVWebImageCombinedOperation>>;
using Loads = std::map<UIControlState, std::shared_ptr<const char>>;

void load(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url, UIControlState state,
          const std::shared_ptr<UIImage>& placeholder, KVExternalCompletionBlock completed, bool background) {
    if (!button) return;
    const void* key = background ? &kBackgroundOperationsKey : &kImageOperationsKey;
    auto operations = std::make_shared<Operations>();
    const std::any stored = button->associatedObject(key);
    // The cast gives null while nothing is stored, so a first load keeps the fresh map and later
    // ones change the shared map in place.
    if (auto* existing = std::any_cast<std::shared_ptr<Operations>>(&stored)) operations = *existing;
    if (auto it = operations->find(state); it != operations->end()) {
        auto previous = it->second;
        // Erased before cancel(), so a completion run from inside it does not find the old
        // operation still listed; `previous` keeps that operation alive meanwhile.
        operations->erase(it);
        if (previous) previous->cancel();
    }
    auto set = [background, state](const std::shared_ptr<UIButton>& b, const std::shared_ptr<UIImage>& image) {
        if (background) b->setBackgroundImage(image, state);
        else b->setImage(image, state);
    };
    set(button, placeholder);
    const void* loadsKey = background ? &kBackgroundLoadsKey : &kImageLoadsKey;
    auto loads = std::make_shared<Loads>();
    const std::any storedLoads = button->associatedObject(loadsKey);
    if (auto* existing = std::any_cast<std::shared_ptr<Loads>>(&storedLoads)) loads = *existing;
    // The pointer is the token, not the char. The completion holds a copy, so a later load cannot
    // get the same address while this answer is pending.
    auto current = std::make_shared<const char>(0);
    (*loads)[state] = current;
    button->setAssociatedObject(loadsKey, loads);
    std::weak_ptr<UIButton> weakButton = button;
    // Drawn within the button, never larger than it takes to cover it.
    auto op = KVWebImageManager::sharedManager()->loadImageWithURL(
        url, 0, KVImageTargetSize::forView(button->bounds().size, static_cast<long>(UIViewContentMode::ScaleAspectFill)),
        nullptr,
        [weakButton, set, completed, loads, current, state](const std::shared_ptr<UIImage>& image,
                                                            const std::optional<NSData>&, const NSErrorPtr& error,
                                                            KVImageCacheType cacheType, bool,
                                                            const std::shared_ptr<NSURL>& imageURL) {
            auto b = weakButton.lock();
            // With the button gone, the caller's completion is not called either.
            if (!b) return;
            if (auto it = loads->find(state); it == loads->end() || it->second != current) {
                // Replaced by a newer load of this state: reported as cancelled.
                if (completed)
                    completed(nullptr, KVWebImageCancellationError(error), KVImageCacheType::None, imageURL);
                return;
            }
            // Without an image the placeholder set at the start stays.
            if (image) set(b, image);
            if (completed) completed(image, error, cacheType, imageURL);
        });
    (*operations)[state] = op;
    // The entry stays after the load ends, so the state's next load also calls cancel() on a
    // finished operation.
    button->setAssociatedObject(key, operations);
}

}  // namespace

void kv_setImageWithURL(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url,
                        UIControlState state, const std::shared_ptr<UIImage>& placeholder,
                        KVExternalCompletionBlock completed) {
    load(button, url, state, placeholder, std::move(completed), false);
}

void kv_setBackgroundImageWithURL(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url,
                                  UIControlState state, const std::shared_ptr<UIImage>& placeholder,
                                  KVExternalCompletionBlock completed) {
    load(button, url, state, placeholder, std::move(completed), true);
}
