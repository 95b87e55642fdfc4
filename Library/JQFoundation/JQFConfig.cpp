/*
 * Builds the one settings object on the first sharedInstance call, with five colours parsed from
 * hex text and three system fonts; cardWidthScale_ keeps its in-class value of 1.
 */
#include "JQFoundation/JQFConfig.h"

#include "JQFoundation/UIColor+JQHex.h"

JQFConfig::JQFConfig()
    : red_(UIColor_colorWithHexString("DD1A21", 1)),
      gray_(UIColor_colorWithHexString("333333", 1)),
      gray4_(UIColor_colorWithHexString("CCCCCC", 1)),
      brand_10_(UIColor_colorWithHexString("FCE8E9", 1)),
      separatorLineColor_(UIColor_colorWithHexString("D9D9D9", 1)),
      regular_10_(UIFont::systemFontOfSize(10)),
      regular_15_(UIFont::systemFontOfSize(15)),
      regular_16_(UIFont::systemFontOfSize(16)) {}

JQFConfig& JQFConfig::sharedInstance() {
    static JQFConfig instance;
    return instance;
}
