// The named palette: twenty colour codes that screens read and turn into
// colours with JQStyleSpec::colorWithColorCode. Fourteen of them ("brand",
// "red", "white", "black", "gray", "gold", "green", "blue", "yellow",
// "blackmask", "gray1" ... "gray4") can also be named in colour codes; the
// others ("clear", "gold1", "separatorLine", "background1" ...
// "background3") only through their properties.
#pragma once

#include <memory>
#include <mutex>
#include <string>

class JQStyleConfiguration {
public:
    // The process-wide palette, created on first use.
    static std::shared_ptr<JQStyleConfiguration> sharedInstance();

    JQStyleConfiguration() { initDefaultConfiguration(); }

    // Puts every property back to its default.
    void initDefaultConfiguration();

    std::string clear() const { return get(clear_); }
    void setClear(std::string code) { set(clear_, std::move(code)); }
    std::string white() const { return get(white_); }
    void setWhite(std::string code) { set(white_, std::move(code)); }
    // The dark text grey #333333; pure black is blackmask.
    std::string black() const { return get(black_); }
    void setBlack(std::string code) { set(black_, std::move(code)); }
    std::string gray() const { return get(gray_); }
    void setGray(std::string code) { set(gray_, std::move(code)); }
    std::string red() const { return get(red_); }
    void setRed(std::string code) { set(red_, std::move(code)); }
    std::string green() const { return get(green_); }
    void setGreen(std::string code) { set(green_, std::move(code)); }
    std::string blue() const { return get(blue_); }
    void setBlue(std::string code) { set(blue_, std::move(code)); }
    std::string yellow() const { return get(yellow_); }
    void setYellow(std::string code) { set(yellow_, std::move(code)); }
    std::string blackmask() const { return get(blackmask_); }
    void setBlackmask(std::string code) { set(blackmask_, std::move(code)); }
    std::string gold() const { return get(gold_); }
    void setGold(std::string code) { set(gold_, std::move(code)); }
    std::string brand() const { return get(brand_); }
    void setBrand(std::string code) { set(brand_, std::move(code)); }
    std::string gray1() const { return get(gray1_); }
    void setGray1(std::string code) { set(gray1_, std::move(code)); }
    std::string gray2() const { return get(gray2_); }
    void setGray2(std::string code) { set(gray2_, std::move(code)); }
    std::string gray3() const { return get(gray3_); }
    void setGray3(std::string code) { set(gray3_, std::move(code)); }
    std::string gray4() const { return get(gray4_); }
    void setGray4(std::string code) { set(gray4_, std::move(code)); }
    std::string gold1() const { return get(gold1_); }
    void setGold1(std::string code) { set(gold1_, std::move(code)); }
    std::string separatorLine() const { return get(separatorLine_); }
    void setSeparatorLine(std::string code) { set(separatorLine_, std::move(code)); }
    std::string background1() const { return get(background1_); }
    void setBackground1(std::string code) { set(background1_, std::move(code)); }
    std::string background2() const { return get(background2_); }
    void setBackground2(std::string code) { set(background2_, std::move(code)); }
    std::string background3() const { return get(background3_); }
    void setBackground3(std::string code) { set(background3_, std::move(code)); }

private:
    std::string get(const std::string& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    void set(std::string& field, std::string value) {
        std::lock_guard lock(mutex_);
        field = std::move(value);
    }

    mutable std::mutex mutex_;
    std::string clear_, white_, black_, gray_, red_, green_, blue_, yellow_, blackmask_, gold_;
    std::string brand_, gray1_, gray2_, gray3_, gray4_, gold1_, separatorLine_, background1_, background2_,
        background3_;
};
