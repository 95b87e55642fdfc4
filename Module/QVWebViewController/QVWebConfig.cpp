/*
 * Reads a page's display wishes out of its address in two steps. flagsOfAddress picks the raw
 * query values, and withAppConfig splits one of them into the flags a screen looks at. Neither
 * step keeps state, so both may be repeated for the same address.
 */
#include "QVWebViewController/QVWebConfig.h"

#include <cctype>
#include <cstdlib>

#include "Foundation/NSURLComponents.h"

OBJC_REGISTER(QVWebConfig);

namespace {
std::string lowerName(std::string text) {
    // The cast keeps bytes above 127 from reaching tolower as negative numbers, which is
    // undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The platform's integer reading of a text: leading blanks, an optional
// sign and the digits that follow; 0 when there are none.
long long integerValue(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}
}  // namespace

std::shared_ptr<QVWebConfig> QVWebConfig::withAppConfig(const std::string& value) {
    auto config = std::make_shared<QVWebConfig>();
    std::vector<std::string> fields;
    size_t start = 0;
    // "1_0_2" gives the fields "1", "0" and "2"; "" gives one empty field and "2" gives one field,
    // hence the size checks below.
    while (true) {
        const size_t end = value.find('_', start);
        fields.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (fields.size() > 0) {
        if (fields[0] == "1") config->hideNavBar = true;
        if (fields[0] == "2") config->hideNavBar = config->hideNavBarBackBtn = true;
    }
    if (fields.size() > 1 && fields[1] == "1") config->hideProgressBar = true;
    if (fields.size() > 2) {
        if (fields[2] == "1") config->statusBar = "dark";
        if (fields[2] == "2") config->statusBar = "light";
    }
    return config;
}

bool QVWebConfig::AddressFlags::wantsKeyboardBarHidden() const {
    // "1" and "1abc" both read as 1; a missing value gives false.
    return hideKeyboardBar && integerValue(*hideKeyboardBar) == 1;
}

QVWebConfig::AddressFlags QVWebConfig::flagsOfAddress(const std::string& address) {
    AddressFlags flags;
    auto components = NSURLComponents::componentsWithString(address);
    if (!components) return flags;
    const auto items = components->queryItems();
    if (!items) return flags;
    for (const auto& item : *items) {
        const std::string name = lowerName(item.name);
        // A name without a value counts as present but empty.
        if (name == "appconfig") flags.appConfig = item.value.value_or("");
        if (name == "hidekeyboardbar") flags.hideKeyboardBar = item.value.value_or("");
    }
    return flags;
}
