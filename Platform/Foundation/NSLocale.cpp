/*
 * Works out the user's languages from a list set for the process, or else from the environment at
 * each call. The mutex guards just the set list.
 */
#include "Foundation/NSLocale.h"

#include <mutex>

namespace {

std::mutex gLanguagesMutex;
std::vector<std::string>& setLanguages() {
    // Never freed, so the list stays usable while static objects are destroyed at exit. Callers
    // must hold gLanguagesMutex.
    static auto* languages = new std::vector<std::string>();
    return *languages;
}

// "zh_CN.UTF-8" and "zh_CN@euro" read "zh-CN"; "C" and "POSIX" are no language.
std::string languageTag(std::string id) {
    id = id.substr(0, id.find_first_of(".@"));
    if (id == "C" || id == "POSIX") return "";
    for (char& c : id)
        if (c == '_') c = '-';
    return id;
}

}  // namespace

std::vector<std::string> NSLocale::preferredLanguages() {
    {
        std::lock_guard lock(gLanguagesMutex);
        if (!setLanguages().empty()) return setLanguages();
    }
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string text(list);
        size_t start = 0;
        while (start <= text.size()) {
            const size_t colon = text.find(':', start);
            // "zh_CN:en" gives "zh-CN" from 0 to the colon at 5, then "en" from 6. Empty entries
            // are skipped.
            const std::string tag = languageTag(text.substr(start, colon == std::string::npos ? colon : colon - start));
            if (!tag.empty()) languages.push_back(tag);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    if (languages.empty()) {
        const std::string tag = languageTag(currentLocale().localeIdentifier());
        languages.push_back(tag.empty() || tag == "en-US-POSIX" ? "en" : tag);
    }
    return languages;
}

void NSLocale::setPreferredLanguages(std::vector<std::string> languages) {
    std::lock_guard lock(gLanguagesMutex);
    // Entries are stored as given, without passing through languageTag().
    setLanguages() = std::move(languages);
}
