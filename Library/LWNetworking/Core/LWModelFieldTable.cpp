#include "LWNetworking/Core/LWModelFieldTable.h"

#include <cmath>
#include <cstdint>

#include "Foundation/NSDateFormatter.h"

void LWModelFieldTable::add(LWModelField field) {
    for (LWModelField& existing : fields_) {
        if (existing.name == field.name) {
            existing = std::move(field);
            return;
        }
    }
    fields_.push_back(std::move(field));
}

const LWModelField* LWModelFieldTable::find(const std::string& name) const {
    for (const LWModelField& field : fields_)
        if (field.name == name) return &field;
    return nullptr;
}

namespace lwmodel {

namespace {

// Set up once and then only read, from any thread.
std::shared_ptr<const NSDateFormatter> utcFormatter(const char* pattern) {
    auto formatter = std::make_shared<NSDateFormatter>();
    formatter->setDateFormat(pattern);
    formatter->setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
    formatter->setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
    return formatter;
}

}  // namespace

std::string DateConvert::text(double date) {
    static const auto formatter = utcFormatter("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'");
    std::string text = formatter->stringFromDate(date);
    if (text.ends_with(".000Z")) text.erase(text.size() - 5, 4);  // a whole second has no fraction
    return text;
}

Fit finiteNumber(const nlohmann::json& j, double& v, Failure& failure) {
    const double number = j.get<double>();  // any integer converts, at worst rounded
    if (!std::isfinite(number)) return refuse(failure, "not a finite number");
    v = number;
    return Fit::fits;
}

Fit Convert<bool>::from(const nlohmann::json& j, bool& v, Failure& failure) {
    if (j.is_boolean()) {
        v = j.get<bool>();
        return Fit::fits;
    }
    if (!j.is_number()) return Fit::misfit;
    double number = 0;
    const Fit fit = finiteNumber(j, number, failure);
    if (fit == Fit::fits) v = number != 0;
    return fit;
}

Fit Convert<int64_t>::from(const nlohmann::json& j, int64_t& v, Failure& failure) {
    // Unsigned first: the library counts it as an integer too.
    if (j.is_number_unsigned()) {
        const uint64_t number = j.get<uint64_t>();
        if (number > static_cast<uint64_t>(INT64_MAX)) return refuse(failure, "out of range");
        v = static_cast<int64_t>(number);
        return Fit::fits;
    }
    if (j.is_number_integer()) {
        v = j.get<int64_t>();
        return Fit::fits;
    }
    if (!j.is_number_float()) return Fit::misfit;
    double number = 0;
    if (finiteNumber(j, number, failure) != Fit::fits) return Fit::failed;
    if (std::trunc(number) != number) return refuse(failure, "not a whole number");
    // -2^63 is exact as a double, 2^63 is the first value past the range.
    if (number < -0x1p63 || number >= 0x1p63) return refuse(failure, "out of range");
    v = static_cast<int64_t>(number);
    return Fit::fits;
}

Fit DateConvert::from(const nlohmann::json& j, double& v, Failure& failure) {
    if (j.is_number()) {
        // The calendar names instants up to this far either side of 1970.
        constexpr double kFarthest = 1e13;
        double seconds = 0;
        if (finiteNumber(j, seconds, failure) != Fit::fits) return Fit::failed;
        if (std::fabs(seconds) > kFarthest) return refuse(failure, "out of range");
        v = seconds;
        return Fit::fits;
    }
    if (!j.is_string()) return Fit::misfit;
    // The zone is required: a time without one names no instant.
    static const auto whole = utcFormatter("yyyy-MM-dd'T'HH:mm:ssZ");
    static const auto fraction = utcFormatter("yyyy-MM-dd'T'HH:mm:ss.SZ");
    const std::string text = j.get<std::string>();
    auto date = whole->dateFromString(text);
    if (!date) date = fraction->dateFromString(text);
    if (!date) return Fit::misfit;
    v = *date;
    return Fit::fits;
}

Fit Convert<NSDecimalNumber>::from(const nlohmann::json& j, NSDecimalNumber& v, Failure& failure) {
    if (j.is_string()) {
        auto number = NSDecimalNumber::decimalNumberWithString(j.get<std::string>());
        if (!number) return Fit::misfit;
        v = *number;
        return Fit::fits;
    }
    if (!j.is_number()) return Fit::misfit;
    double ignored = 0;
    if (finiteNumber(j, ignored, failure) != Fit::fits) return Fit::failed;
    // The number as written; a JSON number always reads as decimal text, so
    // one the type refuses needs more digits or a larger power than it holds.
    auto number = NSDecimalNumber::decimalNumberWithString(j.dump());
    if (!number) return refuse(failure, "out of range");
    v = *number;
    return Fit::fits;
}

Fit Convert<std::shared_ptr<NSURL>>::from(const nlohmann::json& j, std::shared_ptr<NSURL>& v, Failure&) {
    if (!j.is_string()) return Fit::misfit;
    auto url = NSURL::URLWithString(j.get<std::string>());
    if (!url) return Fit::misfit;
    v = std::move(url);
    return Fit::fits;
}

}  // namespace lwmodel
