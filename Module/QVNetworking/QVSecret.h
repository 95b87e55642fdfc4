// A text whose bytes are zero-filled when it is dropped or replaced: the
// unmasked secrets of request security (QVSafeSettings) live in it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

class QVSecret {
public:
    QVSecret() = default;
    explicit QVSecret(std::string value) : value_(std::move(value)) {}
    QVSecret(const QVSecret& other) : value_(other.value_) {}
    QVSecret(QVSecret&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
    QVSecret& operator=(const QVSecret& other);
    QVSecret& operator=(QVSecret&& other) noexcept;
    ~QVSecret() { wipe(); }

    const std::string& str() const { return value_; }
    bool empty() const { return value_.empty(); }
    size_t size() const { return value_.size(); }
    void wipe();

private:
    std::string value_;
};
