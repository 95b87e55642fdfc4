// The emoji store: sets of emoji ("bags") loaded from a directory of
// resource folders, each described by a JSON configuration, and look-ups of
// one emoji by identifier or by quick symbol (the text, a name in square
// brackets, that stands for it in plain text).
//
// A root directory holds one folder per bag; a bag folder holds a
// configuration file ending in "json" (the first one found, subfolders
// first) and the pictures it names:
//   {"name": ..., "version": ..., "icon": file, "selectedIcon": file,
//    "userinfo": any, "size": "w,h", "type": "png" | "gif" | other (text),
//    "content": {identifier: {"emojiQuickSymbol": ..., "emojiContent": ...}}}
// Picture bags name a file per emoji; text bags hold the emoji text itself.
//
// Managers are shared per root directory for the life of the process and
// load in the background; the bag list is published whole, so a reader on
// any thread sees the old list (or none) or the new one complete.
//
// Faults mended: the process-wide table of managers and each manager's bag
// list are reached from the main thread and from the labels' processing
// queues, so both are guarded by locks. A file name in a configuration that
// leads out of its bag's folder (an absolute path, "..", a link out) is not
// read; the emoji has no picture, as for a missing file.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Graphics/CGGeometry.h"
#include "UIKit/UIImage.h"

class LWEmojiBag;

// A picture (picture bags), a text (text bags), or nothing (a picture that
// could not be read).
using LWEmojiContent = std::variant<std::monostate, std::shared_ptr<UIImage>, std::string>;

class LWEmojiModel {
public:
    std::string identifier;
    std::string quickSymbol;
    LWEmojiContent content;
    int32_t type = 0;  // not set by loading
    std::weak_ptr<LWEmojiBag> emojiBag;

    std::shared_ptr<UIImage> image() const;
    const std::string* text() const { return std::get_if<std::string>(&content); }
    // The bag's emojiSize; zero without a bag.
    CGSize size() const;
    // The bag's userinfo; null without a bag.
    nlohmann::json info() const;
};

class LWEmojiBag {
public:
    virtual ~LWEmojiBag() = default;
    std::string path;
    std::string name;
    std::shared_ptr<UIImage> icon;
    std::shared_ptr<UIImage> selectedIcon;
    std::string version;
    nlohmann::json userinfo;
    int32_t type = 0;  // 0 text, 1 PNG, 2 GIF
    // Identifier to emoji, in the identifiers' order.
    std::map<std::string, std::shared_ptr<LWEmojiModel>> emojiMap;
    CGSize emojiSize = CGSizeZero;
};

class LWEmojiCompatibilityBag : public LWEmojiBag {};

class LWEmojiManager : public std::enable_shared_from_this<LWEmojiManager> {
public:
    using BagList = std::vector<std::shared_ptr<LWEmojiBag>>;

    // The shared manager of that directory (made and loading on first use,
    // when the callback is kept), or nullptr when the path is not a directory.
    static std::shared_ptr<LWEmojiManager> emojiManagerWithDirectory(const std::string& path,
                                                                     std::function<void()> loadEndHandler);

    explicit LWEmojiManager(std::string directoryPath);
    // Makes a manager and starts its load.
    static std::shared_ptr<LWEmojiManager> initWithDirectoryPath(const std::string& path);

    const std::string& directoryPath() const { return directoryPath_; }
    void setLoadEndHandler(std::function<void()> handler);
    bool isLoadingEmoji() const { return loading_; }
    // The loaded bags; nullptr until the first load has ended.
    std::shared_ptr<const BagList> emojiBagArray() const;

    // Loads every bag in the background and calls the load-end handler on
    // the main queue; a call while a load runs does nothing.
    void loadEmojiBags();

    // Emoji of the last bag with that name, in the bag's order; nothing
    // when no bag has that name.
    std::optional<std::vector<std::shared_ptr<LWEmojiModel>>> emoticons(const std::string& bagName) const;
    std::shared_ptr<LWEmojiModel> findEmojiByID(const std::string& identifier) const;
    std::shared_ptr<LWEmojiModel> findEmojiByQuickSymbol(const std::string& symbol) const;
    std::shared_ptr<LWEmojiModel> findEmojiByIDEmojiBagName(const std::string& identifier, const std::string& bagName) const;
    std::shared_ptr<LWEmojiModel> findEmojiByQuickSymbolEmojiBagName(const std::string& symbol,
                                                                     const std::string& bagName) const;

    std::shared_ptr<LWEmojiBag> loadEmojiBagFromResourceDirectory(const std::string& folder) const;
    // Files with those extensions in the folder: subfolders' first
    // (recursively, in listing order), then the folder's own.
    static std::vector<std::string> searchfilesOfTypes(const std::string& folder, const std::vector<std::string>& types);
    std::shared_ptr<LWEmojiBag> readEmojiBagByConfigContentResourcePath(const nlohmann::json& config,
                                                                        const std::string& folder) const;

private:
    std::shared_ptr<LWEmojiBag> lastBagNamed(const std::string& name) const;
    std::string directoryPath_;
    mutable std::mutex mutex_;
    std::function<void()> loadEndHandler_;
    std::atomic<bool> loading_{false};
    std::shared_ptr<const BagList> bags_;
};
