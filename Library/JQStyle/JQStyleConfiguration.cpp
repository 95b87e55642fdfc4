/*
 * Creates the shared palette and fills it with its default codes.
 */
#include "JQStyle/JQStyleConfiguration.h"

std::shared_ptr<JQStyleConfiguration> JQStyleConfiguration::sharedInstance() {
    static const auto instance = std::make_shared<JQStyleConfiguration>();
    return instance;
}

void JQStyleConfiguration::initDefaultConfiguration() {
    // Held for the whole reset, so no getter reads a field while it is being assigned. The fields
    // are assigned directly because set() would lock this non-recursive mutex again.
    std::lock_guard lock(mutex_);
    clear_ = "clear";
    white_ = "#FFFFFF";
    black_ = "#333333";
    gray_ = "#BBBBBB";
    red_ = "#CF2D26";
    green_ = "#2BAB52";
    blue_ = "#004098";
    yellow_ = "#FFCF47";
    blackmask_ = "#000000";
    gold_ = "#C5A866";
    brand_ = "#E60012";
    gray1_ = "#CCCCCC";
    gray2_ = "#7F7F7F";
    gray3_ = "#979797";
    gray4_ = "#C4C4C4";
    gold1_ = "#D7A54F";
    separatorLine_ = "#D9D9D9";
    background1_ = "#F1F1F1";
    background2_ = "#F8F8F8";
    background3_ = "#FAFAFA";
}
