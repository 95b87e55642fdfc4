#include "LWNetworking/Core/LWModelFieldTable.h"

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

std::optional<double> DateConvert::date(const nlohmann::json& j) {
    if (j.is_number()) return j.get<double>();
    if (!j.is_string()) return std::nullopt;
    // The zone is required: a time without one names no instant.
    static const auto whole = utcFormatter("yyyy-MM-dd'T'HH:mm:ssZ");
    static const auto fraction = utcFormatter("yyyy-MM-dd'T'HH:mm:ss.SZ");
    const std::string text = j.get<std::string>();
    if (auto date = whole->dateFromString(text)) return date;
    return fraction->dateFromString(text);
}

bool Convert<NSDecimalNumber>::from(const nlohmann::json& j, NSDecimalNumber& v) {
    std::optional<NSDecimalNumber> number;
    if (j.is_string())
        number = NSDecimalNumber::decimalNumberWithString(j.get<std::string>());
    else if (j.is_number())
        number = NSDecimalNumber::decimalNumberWithString(j.dump());  // the number as written
    if (number) v = *number;
    return number.has_value();
}

bool Convert<std::shared_ptr<NSURL>>::from(const nlohmann::json& j, std::shared_ptr<NSURL>& v) {
    if (!j.is_string()) return false;
    auto url = NSURL::URLWithString(j.get<std::string>());
    if (!url) return false;
    v = std::move(url);
    return true;
}

}  // namespace lwmodel
