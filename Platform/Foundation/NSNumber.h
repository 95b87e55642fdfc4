// A number object, for collections that hold objects.
#pragma once

#include <memory>
#include <string>

#include "Runtime/Runtime.h"

// Wraps a double so that a number can stand in collections of objects. Every value goes through
// that double: longLongValue cuts toward zero (-2.9 gives -2), and equality compares doubles, so
// NaN equals nothing.
class NSNumber : public NSObject {
    OBJC_CLASS(NSNumber, NSObject)
public:
    NSNumber() = default;
    explicit NSNumber(double value) : value_(value) {}
    static std::shared_ptr<NSNumber> numberWithDouble(double value) { return std::make_shared<NSNumber>(value); }
    double doubleValue() const { return value_; }
    long long longLongValue() const { return static_cast<long long>(value_); }
    bool isEqualToNumber(const NSNumber& other) const { return value_ == other.value_; }
    std::string description() const override;

private:
    double value_ = 0;
};
