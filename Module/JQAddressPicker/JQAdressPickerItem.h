// One node of the region tree (province, city, district or town) and the
// rules every region picker shares: the index letter of a name (with the
// override table for names whose first character reads differently in place
// names) and the test for the four municipalities.
//
// The tree is built once and shared by every picker; after the build only
// `isSelected` changes (the picker on screen marks its choice with it).
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"

class JQAdressPickerItem;
using JQAdressPickerItemPtr = std::shared_ptr<JQAdressPickerItem>;
using JQAdressPickerItemList = std::vector<JQAdressPickerItemPtr>;

class JQAdressPickerItem : public NSObject {
    OBJC_CLASS(JQAdressPickerItem, NSObject)
public:
    JQAdressPickerItem() = default;

    const std::optional<std::string>& name() const { return name_; }
    // Stores the name and derives firstLetter from it.
    void setName(std::optional<std::string> name);

    const std::optional<std::string>& code() const { return code_; }
    void setCode(std::optional<std::string> code) { code_ = std::move(code); }
    const std::optional<std::string>& englishName() const { return englishName_; }
    void setEnglishName(std::optional<std::string> v) { englishName_ = std::move(v); }
    const std::optional<std::string>& telCode() const { return telCode_; }
    void setTelCode(std::optional<std::string> v) { telCode_ = std::move(v); }

    // Nil for a district without towns; empty for a city without districts
    // or a province without cities.
    const std::optional<JQAdressPickerItemList>& children() const { return children_; }
    void setChildren(std::optional<JQAdressPickerItemList> children) { children_ = std::move(children); }
    const std::optional<std::vector<std::string>>& childrenFirstLetters() const { return childrenFirstLetters_; }
    void setChildrenFirstLetters(std::optional<std::vector<std::string>> v) { childrenFirstLetters_ = std::move(v); }

    bool isSelected() const { return selected_; }
    void setIsSelected(bool v) { selected_ = v; }
    bool isHead() const { return head_; }
    void setIsHead(bool v) { head_ = v; }
    bool isLast() const { return last_; }
    void setIsLast(bool v) { last_ = v; }
    const std::optional<std::string>& firstLetter() const { return firstLetter_; }
    void setFirstLetter(std::optional<std::string> v) { firstLetter_ = std::move(v); }

    // True for a text (std::string, const char*, optional text) that holds
    // "北京", "天津", "重庆" or "上海" anywhere; false for anything else.
    static bool isDirectCityForName(const std::any& object);
    bool isDirectCityForQV() const;

    // The override table ("polyphonic_region.json" of the "JQAddressPicker"
    // bundle), loaded once it can be read; until then every call retries.
    // Forgets a loaded table (tests change the bundle between cases).
    static void resetOverrideTableForTesting();

private:
    std::optional<std::string> name_;
    std::optional<std::string> code_;
    std::optional<std::string> englishName_;
    std::optional<std::string> telCode_;
    std::optional<JQAdressPickerItemList> children_;
    std::optional<std::vector<std::string>> childrenFirstLetters_;
    std::optional<std::string> firstLetter_;
    bool selected_ = false;
    bool head_ = false;
    bool last_ = false;
};

// The index letter of a name: the first character of the first reading of
// the first override fragment found in it, else getFirstLetter of the name.
std::optional<std::string> JQAdressPickerFirstLetter(const std::string& name);
