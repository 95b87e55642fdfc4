// An ordered, fixed list of photo-library objects (assets or albums) as a
// fetch answered it. Later changes to the library do not change it; a new
// fetch sees them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

template <class T>
class PHFetchResult {
public:
    using Ptr = std::shared_ptr<T>;
    PHFetchResult() = default;
    explicit PHFetchResult(std::vector<Ptr> objects) : objects_(std::move(objects)) {}

    size_t count() const { return objects_.size(); }
    // nullptr past the end.
    Ptr objectAtIndex(size_t index) const { return index < objects_.size() ? objects_[index] : nullptr; }
    Ptr firstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
    Ptr lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    const std::vector<Ptr>& objects() const { return objects_; }
    // Stops when the block sets its flag.
    void enumerateObjectsUsingBlock(const std::function<void(const Ptr&, size_t, bool& stop)>& block) const {
        bool stop = false;
        for (size_t i = 0; i < objects_.size() && !stop; ++i) block(objects_[i], i, stop);
    }

private:
    std::vector<Ptr> objects_;
};
template <class T>
using PHFetchResultPtr = std::shared_ptr<const PHFetchResult<T>>;
