#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Only its identifier matters here: "en_US_POSIX" (the default) and other
// "en..." use English names; "zh..." uses Chinese month, weekday and AM/PM
// names.
class NSLocale {
public:
    static NSLocale localeWithLocaleIdentifier(std::string identifier) { return NSLocale(std::move(identifier)); }
    // The device's locale: LC_ALL, else LC_TIME, else LANG ("zh_CN.UTF-8"
    // reads "zh_CN"); "C", "POSIX" or nothing give "en_US_POSIX".
    static NSLocale currentLocale() {
        for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* value = std::getenv(name);
            if (!value || !*value) continue;
            std::string id(value);
            id = id.substr(0, id.find_first_of(".@"));
            if (id.empty() || id == "C" || id == "POSIX") break;
            return NSLocale(id);
        }
        return NSLocale();
    }
    const std::string& localeIdentifier() const { return identifier_; }
    // The user's languages, most preferred first, as language tags ("zh-CN",
    // "en"): the ones set for the process, else LANGUAGE (colon-separated),
    // else the current locale's; never empty ("en" at worst).
    static std::vector<std::string> preferredLanguages();
    // Sets the languages the process reports; an empty list goes back to the
    // environment's.
    static void setPreferredLanguages(std::vector<std::string> languages);
    explicit NSLocale(std::string identifier = "en_US_POSIX") : identifier_(std::move(identifier)) {}

private:
    std::string identifier_;
};
