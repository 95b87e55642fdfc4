// The foundation settings that the foundation library's own views read:
// default colours, fonts and the card width scale. The Foundation launch
// module overwrites every value from the style palette at launch; until then
// the initial values below hold.
#pragma once

#include <memory>

#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

class JQFConfig {
public:
    // The one instance, created thread-safely on first use.
    static JQFConfig& sharedInstance();

    UIColor red() const { return red_; }
    void setRed(const UIColor& c) { red_ = c; }
    UIColor gray() const { return gray_; }
    void setGray(const UIColor& c) { gray_ = c; }
    UIColor gray4() const { return gray4_; }
    void setGray4(const UIColor& c) { gray4_ = c; }
    UIColor brand_10() const { return brand_10_; }
    void setBrand_10(const UIColor& c) { brand_10_ = c; }
    UIColor separatorLineColor() const { return separatorLineColor_; }
    void setSeparatorLineColor(const UIColor& c) { separatorLineColor_ = c; }
    double cardWidthScale() const { return cardWidthScale_; }
    void setCardWidthScale(double v) { cardWidthScale_ = v; }
    UIFont regular_10() const { return regular_10_; }
    void setRegular_10(const UIFont& f) { regular_10_ = f; }
    UIFont regular_15() const { return regular_15_; }
    void setRegular_15(const UIFont& f) { regular_15_ = f; }
    UIFont regular_16() const { return regular_16_; }
    void setRegular_16(const UIFont& f) { regular_16_ = f; }

    JQFConfig();

private:
    UIColor red_;
    UIColor gray_;
    UIColor gray4_;
    UIColor brand_10_;
    UIColor separatorLineColor_;
    double cardWidthScale_ = 1;
    UIFont regular_10_;
    UIFont regular_15_;
    UIFont regular_16_;
};
