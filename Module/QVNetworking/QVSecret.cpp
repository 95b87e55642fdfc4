#include "QVNetworking/QVSecret.h"

#include <openssl/crypto.h>

QVSecret& QVSecret::operator=(const QVSecret& other) {
    if (this != &other) {
        wipe();
        value_ = other.value_;
    }
    return *this;
}

QVSecret& QVSecret::operator=(QVSecret&& other) noexcept {
    if (this != &other) {
        wipe();
        value_ = std::move(other.value_);
        other.wipe();
    }
    return *this;
}

void QVSecret::wipe() {
    // The whole capacity: a shorter value may sit where a longer one was.
    value_.resize(value_.capacity());
    if (!value_.empty()) OPENSSL_cleanse(value_.data(), value_.size());
    value_.clear();
}
