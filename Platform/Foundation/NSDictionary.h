// Dictionaries of objects under string keys (a nil key is an empty optional).
// A literal with a nil key or object raises as the platform's does, unless an
// installed guard (Runtime/KVMisuse.h) takes the misuse over: then it keeps
// the complete pairs.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Runtime/Runtime.h"

class NSDictionary : public NSObject {
    OBJC_CLASS(NSDictionary, NSObject)
public:
    using Key = std::optional<std::string>;
    NSDictionary() = default;
    explicit NSDictionary(std::map<std::string, id> entries) : entries_(std::move(entries)) {}

    // dictionaryWithObjects:forKeys:count: (dictionary literals are built through it).
    static std::shared_ptr<NSDictionary> dictionaryWithObjectsForKeysCount(const id* objects, const Key* keys,
                                                                           size_t count);
    static std::shared_ptr<NSDictionary> dictionaryWithPairs(std::initializer_list<std::pair<Key, id>> pairs);

    size_t count() const { return entries_.size(); }
    id objectForKey(const std::string& key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : it->second;
    }
    const std::map<std::string, id>& kvEntries() const { return entries_; }

    // The class name and the count, never the keys or the objects.
    std::string description() const override;

protected:
    static std::map<std::string, id> literalEntries(const objc::Class* cls, const id* objects, const Key* keys,
                                                    size_t count);
    std::map<std::string, id> entries_;
};
