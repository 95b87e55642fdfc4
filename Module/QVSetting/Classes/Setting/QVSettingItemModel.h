// One row of the settings list: its title, the optional small text at its
// right end, where a tap goes, and its kind (1-9, 9 being logout).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QVSettingItemModel {
public:
    std::optional<std::string> title;
    std::optional<std::string> rightTitle;
    // The title is centred in the row instead of left-aligned.
    bool middle = false;
    bool isMiddle() const { return middle; }
    // An app route or a web URL.
    std::optional<std::string> jumpUrl;
    uint64_t type = 0;
    // Colour of rightTitle as hex text without "#".
    std::string rightTitleColorText = "7F7F7F";

    // The URL handed to the router: a link beginning with "http" opens in the
    // web page route with the whole link form-encoded; anything else (app
    // routes, nil) goes as it is.
    std::optional<std::string> processedJumpUrl() const;
};

// The web page route's address for a link beginning with "http"; any other
// text unchanged. Shared by the settings pages that list server links.
std::string QVSettingWebPageUrl(const std::string& link);
