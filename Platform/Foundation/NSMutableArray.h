// Mutable arrays. Insertion of nil or beyond the count, access and removal
// past the end raise as the platform's do, unless an installed guard takes
// the misuse over: then nothing changes and an access answers nil.
#pragma once

#include <initializer_list>
#include <memory>

#include "Foundation/NSArray.h"

class NSMutableArray : public NSArray {
    OBJC_CLASS(NSMutableArray, NSArray)
public:
    using NSArray::NSArray;

    static std::shared_ptr<NSMutableArray> arrayWithObjectsCount(const id* objects, size_t count);
    static std::shared_ptr<NSMutableArray> arrayWithObjects(std::vector<id> objects) {
        return std::make_shared<NSMutableArray>(literalElements(class_(), std::move(objects)));
    }

    id objectAtIndex(size_t index) const {
        if (index < objects_.size()) return objects_[index];
        return outOfRange(index, "objectAtIndex:");
    }
    void addObject(const id& object) { insertObjectAtIndex(object, objects_.size()); }
    void insertObjectAtIndex(const id& object, size_t index) {
        if (object && index <= objects_.size()) {
            objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), object);
            return;
        }
        refusedInsert(object, index);
    }
    void removeObjectAtIndex(size_t index) {
        if (index < objects_.size()) {
            objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
        outOfRange(index, "removeObjectAtIndex:");
    }

private:
    id outOfRange(size_t index, const char* selector) const;
    void refusedInsert(const id& object, size_t index);
};
