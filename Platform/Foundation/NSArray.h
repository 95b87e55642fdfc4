// Arrays of objects. Element access past the end and a nil element in a
// literal raise as the platform's do (objc::NSException), unless an installed
// guard (Runtime/KVMisuse.h) takes the misuse over; then the access answers
// nil and the literal keeps its non-nil elements.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"

class NSArray : public NSObject {
    OBJC_CLASS(NSArray, NSObject)
public:
    NSArray() = default;
    explicit NSArray(std::vector<id> objects) : objects_(std::move(objects)) {}

    // arrayWithObjects:count: (array literals are built through it).
    static std::shared_ptr<NSArray> arrayWithObjectsCount(const id* objects, size_t count);
    // The literal's own elements, moved in when none is nil.
    static std::shared_ptr<NSArray> arrayWithObjects(std::vector<id> objects) {
        return std::make_shared<NSArray>(literalElements(class_(), std::move(objects)));
    }

    size_t count() const { return objects_.size(); }
    id objectAtIndex(size_t index) const {
        if (index < objects_.size()) return objects_[index];
        return outOfRange(index, "objectAtIndex:", "数组越界 index = ");
    }
    id objectAtIndexedSubscript(size_t index) const {
        if (index < objects_.size()) return objects_[index];
        return outOfRange(index, "objectAtIndexedSubscript:", "数组越界 idx = ");
    }
    const std::vector<id>& kvObjects() const { return objects_; }

    // The class name and the count; elements are described only by count,
    // so that a description never spills what the array holds.
    std::string description() const override;

protected:
    // The non-nil elements of a literal, or a raise for its first nil one
    // when no guard takes the misuse over.
    static std::vector<id> literalElements(const objc::Class* cls, std::vector<id>&& objects) {
        for (const id& object : objects) {
            if (!object) return withoutNils(cls, std::move(objects));
        }
        return std::move(objects);
    }
    static std::vector<id> withoutNils(const objc::Class* cls, std::vector<id>&& objects);
    std::vector<id> objects_;

private:
    id outOfRange(size_t index, const char* selector, const char* detail) const;
};
