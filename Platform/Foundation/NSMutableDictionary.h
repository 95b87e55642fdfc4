// Mutable dictionaries. setObject:forKey: with a nil object or key, and the
// subscript form with a nil key, raise as the platform's do, unless an
// installed guard takes the misuse over: then nothing changes (an existing
// entry for the key stays). The subscript form with a nil object removes the
// key's entry, as the platform's does.
#pragma once

#include <memory>

#include "Foundation/NSDictionary.h"

class NSMutableDictionary : public NSDictionary {
    OBJC_CLASS(NSMutableDictionary, NSDictionary)
public:
    using NSDictionary::NSDictionary;

    static std::shared_ptr<NSMutableDictionary> dictionaryWithPairs(std::initializer_list<std::pair<Key, id>> pairs);

    void setObjectForKey(const id& object, const Key& key) {
        if (object && key) {
            entries_.insert_or_assign(*key, object);
            return;
        }
        refusedSet(object, key, "setObject:forKey:");
    }
    void setObjectForKeyedSubscript(const id& object, const Key& key) {
        if (key) {
            if (object) entries_.insert_or_assign(*key, object);
            else entries_.erase(*key);
            return;
        }
        refusedSet(object, key, "setObject:forKeyedSubscript:");
    }
    void removeObjectForKey(const std::string& key) { entries_.erase(key); }

private:
    void refusedSet(const id& object, const Key& key, const char* selector);
};
