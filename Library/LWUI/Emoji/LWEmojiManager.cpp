/*
 * Reads emoji bags from folders on a background queue and answers look-ups from the last list
 * published. A load walks the root directory, builds a bag from each folder's first JSON file and
 * puts the finished list in place under the manager's mutex; after that it enters the main queue
 * to clear the loading flag and run the handler. Look-ups take a shared pointer to the list under
 * the same mutex and search it unlocked, since a later load replaces the list and does not alter
 * it. A second mutex guards the table of shared managers.
 */
#include "LWUI/Emoji/LWEmojiManager.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"

namespace fs = std::filesystem;

namespace {

// Allocated once and never destroyed, like the table below, so a thread still running while the
// process exits does not meet a destroyed object.
std::mutex& managersMutex() {
    static std::mutex* const m = new std::mutex;
    return *m;
}

std::map<std::string, std::shared_ptr<LWEmojiManager>>& managers() {
    static auto* const table = new std::map<std::string, std::shared_ptr<LWEmojiManager>>;
    return *table;
}

// The file a configuration names, when it stays inside the bag's folder.
std::optional<std::string> fileInside(const std::string& folder, const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    const fs::path relative(name);
    if (relative.is_absolute()) return std::nullopt;
    // Any ".." is refused, even in a name such as "a/../b.png" that would end up inside the
    // folder.
    for (const auto& part : relative) {
        if (part == "..") return std::nullopt;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) return std::nullopt;
    // Links are resolved here, but the file need not exist: a missing one passes and is left to
    // the image loader.
    const fs::path target = fs::weakly_canonical(base / relative, ec);
    if (ec) return std::nullopt;
    // A link inside the folder may still point out of it.
    auto b = base.begin();
    // The paths are compared part by part, not as strings: a link leading from /e/bag to
    // /e/bag2/x.png would pass a plain prefix test, but "bag" and "bag2" differ as parts.
    auto t = target.begin();
    for (; b != base.end(); ++b, ++t) {
        if (t == target.end() || *b != *t) return std::nullopt;
    }
    return target.string();
}

std::shared_ptr<UIImage> imageInside(const std::string& folder, const std::string& name) {
    const auto file = fileInside(folder, name);
    if (!file) {
        NSLog("emoji file outside its bag:%s", name.c_str());
        return nullptr;
    }
    return UIImage::imageWithContentsOfFile(*file);
}

// The pointer leads into the JSON value and is good only while that value lives unchanged. A value
// of another kind, such as a number, counts as absent.
const std::string* textValue(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

std::shared_ptr<UIImage> LWEmojiModel::image() const {
    const auto* p = std::get_if<std::shared_ptr<UIImage>>(&content);
    return p ? *p : nullptr;
}

// The link to the bag is weak because the bag's map owns the emoji. An emoji kept after a reload
// has replaced its list may therefore find its bag gone.
CGSize LWEmojiModel::size() const {
    auto bag = emojiBag.lock();
    return bag ? bag->emojiSize : CGSizeZero;
}

nlohmann::json LWEmojiModel::info() const {
    auto bag = emojiBag.lock();
    return bag ? bag->userinfo : nlohmann::json();
}

std::shared_ptr<LWEmojiManager> LWEmojiManager::emojiManagerWithDirectory(const std::string& path,
                                                                          std::function<void()> loadEndHandler) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return nullptr;
    std::shared_ptr<LWEmojiManager> manager;
    {
        std::lock_guard lock(managersMutex());
        auto& table = managers();
        // A known path returns at once: the new callback is dropped and no load is started. The
        // key is the path as written, so "/e" and "/e/" get separate managers.
        if (auto it = table.find(path); it != table.end()) return it->second;
        manager = std::make_shared<LWEmojiManager>(path);
        manager->setLoadEndHandler(std::move(loadEndHandler));
        table[path] = manager;
    }
    // The load starts after the lock is released. The manager is already in the table, so a second
    // caller gets this one even if its load has not ended.
    manager->loadEmojiBags();
    return manager;
}

LWEmojiManager::LWEmojiManager(std::string directoryPath) : directoryPath_(std::move(directoryPath)) {}

// This manager does not enter the shared table, so the caller has to keep it: the load holds only
// a weak pointer and does nothing if the manager is gone when its turn comes.
std::shared_ptr<LWEmojiManager> LWEmojiManager::initWithDirectoryPath(const std::string& path) {
    auto manager = std::make_shared<LWEmojiManager>(path);
    manager->loadEmojiBags();
    return manager;
}

void LWEmojiManager::setLoadEndHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    loadEndHandler_ = std::move(handler);
}

std::shared_ptr<const LWEmojiManager::BagList> LWEmojiManager::emojiBagArray() const {
    std::lock_guard lock(mutex_);
    return bags_;
}

void LWEmojiManager::loadEmojiBags() {
    // The exchange tests and sets the flag in one step, so two threads calling together cannot
    // both start a load.
    if (loading_.exchange(true)) return;
    std::weak_ptr<LWEmojiManager> weak = weak_from_this();
    dispatch_async(dispatch_get_global_queue(0), [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto list = std::make_shared<BagList>();
        std::error_code ec;
        // Errors end the walk instead of throwing, and the bags read so far are still published; a
        // root that cannot be opened gives an empty list, not nullptr. The listing order is up to
        // the file system, and the bags keep it.
        for (fs::directory_iterator it(self->directoryPath_, ec), end; !ec && it != end; it.increment(ec)) {
            if (auto bag = self->loadEmojiBagFromResourceDirectory(
                    (fs::path(self->directoryPath_) / it->path().filename()).string())) {
                list->push_back(std::move(bag));
            }
        }
        {
            // The list is complete by now, so the lock covers no more than the change of pointer.
            std::lock_guard lock(self->mutex_);
            self->bags_ = std::move(list);
        }
        // The list is published before this step, so the handler sees the new bags. The call waits
        // for the block to finish, which is why capturing locals by reference works.
        dispatch_sync(dispatch_get_main_queue(), [&] {
            // Cleared before the handler runs, so the handler may itself start another load.
            self->loading_ = false;
            std::function<void()> handler;
            {
                std::lock_guard lock(self->mutex_);
                // The handler is copied under the lock and called without it. The mutex is not
                // recursive, so a handler that asked for emojiBagArray while it was held would
                // lock up.
                handler = self->loadEndHandler_;
            }
            if (handler) handler();
        });
    });
}

std::shared_ptr<LWEmojiBag> LWEmojiManager::lastBagNamed(const std::string& name) const {
    auto bags = emojiBagArray();
    if (!bags) return nullptr;
    for (auto it = bags->rbegin(); it != bags->rend(); ++it) {
        if ((*it)->name == name) return *it;
    }
    return nullptr;
}

// A bag without emoji gives an empty vector, which differs from the nullopt for an unknown name.
std::optional<std::vector<std::shared_ptr<LWEmojiModel>>> LWEmojiManager::emoticons(const std::string& bagName) const {
    auto bag = lastBagNamed(bagName);
    if (!bag) return std::nullopt;
    std::vector<std::shared_ptr<LWEmojiModel>> out;
    for (const auto& [id, emoji] : bag->emojiMap) out.push_back(emoji);
    return out;
}

// The first bag holding the identifier wins here, whereas the look-ups by bag name search only the
// last bag of that name.
std::shared_ptr<LWEmojiModel> LWEmojiManager::findEmojiByID(const std::string& identifier) const {
    auto bags = emojiBagArray();
    if (!bags) return nullptr;
    for (const auto& bag : *bags) {
        if (auto it = bag->emojiMap.find(identifier); it != bag->emojiMap.end()) return it->second;
    }
    return nullptr;
}

std::shared_ptr<LWEmojiModel> LWEmojiManager::findEmojiByQuickSymbol(const std::string& symbol) const {
    auto bags = emojiBagArray();
    if (!bags) return nullptr;
    for (const auto& bag : *bags) {
        for (const auto& [id, emoji] : bag->emojiMap) {
            // An emoji configured without a quick symbol keeps an empty one, so an empty search
            // text matches it.
            if (emoji->quickSymbol == symbol) return emoji;
        }
    }
    return nullptr;
}

std::shared_ptr<LWEmojiModel> LWEmojiManager::findEmojiByIDEmojiBagName(const std::string& identifier,
                                                                        const std::string& bagName) const {
    auto bag = lastBagNamed(bagName);
    if (!bag) return nullptr;
    auto it = bag->emojiMap.find(identifier);
    return it == bag->emojiMap.end() ? nullptr : it->second;
}

std::shared_ptr<LWEmojiModel> LWEmojiManager::findEmojiByQuickSymbolEmojiBagName(const std::string& symbol,
                                                                                 const std::string& bagName) const {
    auto bag = lastBagNamed(bagName);
    if (!bag) return nullptr;
    for (const auto& [id, emoji] : bag->emojiMap) {
        if (emoji->quickSymbol == symbol) return emoji;
    }
    return nullptr;
}

// Matches are gathered apart from those of subfolders and appended last: with a.json beside
// sub/b.json the result is sub/b.json, then a.json, and the bag loader takes the former.
std::vector<std::string> LWEmojiManager::searchfilesOfTypes(const std::string& folder,
                                                            const std::vector<std::string>& types) {
    std::vector<std::string> out, own;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        const std::string path = (fs::path(folder) / it->path().filename()).string();
        // Links to folders are not followed: a bag cannot reach out of its folder.
        if (it->is_directory(e2) && !it->is_symlink(e2)) {
            for (auto& p : searchfilesOfTypes(path, types)) out.push_back(std::move(p));
        } else {
            const std::string ext = it->path().extension().string();
            for (const auto& t : types) {
                // The extension includes its dot and is compared by case, so "json" finds a.json
                // but not a.JSON.
                if (ext == "." + t) own.push_back(path);
            }
        }
    }
    for (auto& p : own) out.push_back(std::move(p));
    return out;
}

std::shared_ptr<LWEmojiBag> LWEmojiManager::loadEmojiBagFromResourceDirectory(const std::string& folder) const {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return nullptr;
    const auto files = searchfilesOfTypes(folder, {"json"});
    if (files.empty()) return nullptr;
    std::ifstream in(files.front(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Copying the buffer leaves the state of the input stream alone, so this tells whether the
    // file could be opened. An empty file counts as read and goes to the parser as empty text.
    const bool read = static_cast<bool>(in);
    // A failed read is given the same discarded value as a failed parse, so one check below covers
    // both.
    const nlohmann::json config = read ? KVJSONParse(bytes.str()) : nlohmann::json(nlohmann::json::value_t::discarded);
    if (config.is_discarded()) {
        // The line names what went wrong, reading or parsing.
        const auto error =
            read ? NSError::errorWithDomain(NSCocoaErrorDomain, 3840,
                                            {{NSLocalizedDescriptionKey, std::string("The data is not valid JSON.")}})
                 : NSError::errorWithDomain(
                       NSCocoaErrorDomain, NSFileReadUnknownError,
                       {{NSLocalizedDescriptionKey, "The file “" + files.front() + "” couldn’t be read."}});
        NSLog("can't find config file for:%s", error->localizedDescription().c_str());
        return nullptr;
    }
    return readEmojiBagByConfigContentResourcePath(config, folder);
}

std::shared_ptr<LWEmojiBag> LWEmojiManager::readEmojiBagByConfigContentResourcePath(const nlohmann::json& config,
                                                                                    const std::string& folder) const {
    // Valid JSON may still be an array or a plain value, which has no keys to read.
    if (!config.is_object()) {
        NSLog("can't read emoji bag content");
        return nullptr;
    }
    auto bag = std::make_shared<LWEmojiBag>();
    bag->path = folder;
    if (const auto* v = textValue(config, "name")) bag->name = *v;
    if (const auto* v = textValue(config, "version")) bag->version = *v;
    if (auto it = config.find("userinfo"); it != config.end()) bag->userinfo = *it;
    if (const auto* v = textValue(config, "icon")) bag->icon = imageInside(folder, *v);
    if (const auto* v = textValue(config, "selectedIcon")) bag->selectedIcon = imageInside(folder, *v);
    if (const auto* size = textValue(config, "size")) {
        std::vector<std::string> parts;
        std::stringstream ss(*size);
        for (std::string part; std::getline(ss, part, ',');) parts.push_back(part);
        // getline yields no empty part after a final comma, so one is added: "64,48," then has
        // three parts and is refused, while "64,48" gives 64 x 48.
        if (!size->empty() && size->back() == ',') parts.emplace_back();
        if (parts.size() == 2) {
            const auto number = [](const std::string& s) -> CGFloat {
                char* end = nullptr;
                const float v = std::strtof(s.c_str(), &end);
                // strtof reads as far as it can, so "64px" counts as 64; text without a leading
                // number, an infinity or a NaN becomes 0.
                return end == s.c_str() || !std::isfinite(v) ? 0 : v;
            };
            bag->emojiSize = CGSizeMake(number(parts[0]), number(parts[1]));
        } else {
            NSLog("can't parse size:%s", size->c_str());
        }
    }
    const std::string* type = textValue(config, "type");
    // A missing or unknown type means text, and the content is then kept as a string without
    // touching the disk.
    bag->type = type && *type == "png" ? 1 : type && *type == "gif" ? 2 : 0;
    if (auto content = config.find("content"); content != config.end() && content->is_object()) {
        for (const auto& [identifier, item] : content->items()) {
            // One malformed item is left out and the rest of the bag is still read.
            if (!item.is_object()) {
                NSLog("can't read emojiItem for:%s", identifier.c_str());
                continue;
            }
            auto emoji = std::make_shared<LWEmojiModel>();
            emoji->identifier = identifier;
            if (const auto* v = textValue(item, "emojiQuickSymbol")) emoji->quickSymbol = *v;
            if (const auto* v = textValue(item, "emojiContent")) {
                // A picture that cannot be read leaves the content empty, yet the emoji stays in
                // the bag and can be found by identifier or symbol.
                if (bag->type == 0) emoji->content = *v;
                else if (auto image = imageInside(folder, *v)) emoji->content = image;
            }
            emoji->emojiBag = bag;
            bag->emojiMap[identifier] = emoji;
        }
    }
    return bag;
}
