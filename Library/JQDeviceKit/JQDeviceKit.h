// The device's classes, decided once at first use: iPad or iPhone, the
// iPhone screen-size classes, the notch, the two largest iPhone screen
// heights and the system-version thresholds. Later changes of the screen
// (rotation, split view) do not change them.
#pragma once

#include <memory>

class JQDeviceKit {
public:
    // The shared instance, classified once; first call on the main thread.
    static std::shared_ptr<JQDeviceKit> sharedManager();

    // Every flag starts false; configDeviceInfo sets them.
    void configDeviceInfo();

    bool is_ipad() const { return is_ipad_; }
    bool is_iPhone() const { return is_iPhone_; }
    bool is_ios7_or_later() const { return is_ios7_or_later_; }
    bool is_ios8_or_later() const { return is_ios8_or_later_; }
    bool is_iphone5_or_later() const { return is_iphone5_or_later_; }
    bool is_iphone6_or_later() const { return is_iphone6_or_later_; }
    bool is_iphone4() const { return is_iphone4_; }
    bool is_iphone5() const { return is_iphone5_; }
    bool is_iphone6() const { return is_iphone6_; }
    bool is_iphone6p() const { return is_iphone6p_; }
    bool has_notch() const { return has_notch_; }
    bool is_iphoneXRorMax() const { return is_iphoneXRorMax_; }

    void setIs_ipad(bool v) { is_ipad_ = v; }
    void setIs_iPhone(bool v) { is_iPhone_ = v; }
    void setIs_ios7_or_later(bool v) { is_ios7_or_later_ = v; }
    void setIs_ios8_or_later(bool v) { is_ios8_or_later_ = v; }
    void setIs_iphone5_or_later(bool v) { is_iphone5_or_later_ = v; }
    void setIs_iphone6_or_later(bool v) { is_iphone6_or_later_ = v; }
    void setIs_iphone4(bool v) { is_iphone4_ = v; }
    void setIs_iphone5(bool v) { is_iphone5_ = v; }
    void setIs_iphone6(bool v) { is_iphone6_ = v; }
    void setIs_iphone6p(bool v) { is_iphone6p_ = v; }
    void setHas_notch(bool v) { has_notch_ = v; }
    void setIs_iphoneXRorMax(bool v) { is_iphoneXRorMax_ = v; }

private:
    bool is_ipad_ = false;
    bool is_iPhone_ = false;
    bool is_ios7_or_later_ = false;
    bool is_ios8_or_later_ = false;
    bool is_iphone5_or_later_ = false;
    bool is_iphone6_or_later_ = false;
    bool is_iphone4_ = false;
    bool is_iphone5_ = false;
    bool is_iphone6_ = false;
    bool is_iphone6p_ = false;
    bool has_notch_ = false;
    bool is_iphoneXRorMax_ = false;
};
