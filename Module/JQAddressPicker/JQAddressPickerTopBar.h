// The region sheet's top bar: the fixed title, the close icon and one tab
// label per region level (province, city, area, town). The tabs show the
// chosen regions or the prompt of the next level; the focused tab is red.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQAddressPicker/JQAdressPickerItem.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

// Both calls have empty default bodies, so an implementer overrides just what it needs. The picker
// sheet reads type as a page number, so 0 is the province tab and 3 the town tab.
class JQAddressPickerTopBarDelegate {
public:
    virtual ~JQAddressPickerTopBarDelegate() = default;
    virtual void addressPickerTopBarDidTapType(unsigned long type) {}
    virtual void addressPickerTopBarDidExecuteCloseAction() {}
};

// The bar reports taps through its delegate and leaves the scrolling to it. In turn the picker
// pushes each chosen item in through the region setters and moves the highlight with focusAtIndex,
// so a caller that changes the page has to do both.
class JQAddressPickerTopBar : public UIView {
    OBJC_CLASS(JQAddressPickerTopBar, UIView)
public:
    static constexpr CGFloat kLabelWidth = 62;
    static constexpr const char* kTitle = "请选择所在地区";

    JQAddressPickerTopBar() : JQAddressPickerTopBar(CGRectZero) {}
    explicit JQAddressPickerTopBar(CGRect frame);

    // Gives null when no delegate was set or once it is gone, so check the result before use.
    std::shared_ptr<JQAddressPickerTopBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQAddressPickerTopBarDelegate>& d) { delegate_ = d; }
    unsigned long style() const { return style_; }
    // Just stores the value and refreshes no text. The picker therefore calls setProvince(nullptr)
    // after switching to style 1, so that the prompt is made anew.
    void setStyle(unsigned long style) { style_ = style; }
    bool canSelectOtherAdminLevel() const { return canSelectOtherAdminLevel_; }
    void setCanSelectOtherAdminLevel(bool v) { canSelectOtherAdminLevel_ = v; }

    const JQAdressPickerItemPtr& province() const { return province_; }
    const JQAdressPickerItemPtr& city() const { return city_; }
    const JQAdressPickerItemPtr& area() const { return area_; }
    const JQAdressPickerItemPtr& town() const { return town_; }
    // Null is a valid argument: the picker passes it when no province is chosen yet.
    void setProvince(const JQAdressPickerItemPtr& province);
    void setCity(const JQAdressPickerItemPtr& city);
    void setArea(const JQAdressPickerItemPtr& area);
    void setTown(const JQAdressPickerItemPtr& town);

    // Takes the same zero-based index as the pages, so the picker hands its page number straight
    // on.
    void focusAtIndex(unsigned long index);

    const std::vector<std::shared_ptr<UILabel>>& labels() const { return labels_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& provinceLabel() const { return provinceLabel_; }
    const std::shared_ptr<UILabel>& cityLabel() const { return cityLabel_; }
    const std::shared_ptr<UILabel>& areaLabel() const { return areaLabel_; }
    // Made on first use; it takes no taps.
    const std::shared_ptr<UILabel>& townLabel();
    const std::shared_ptr<UIImageView>& closeImageView() const { return closeImageView_; }

    unsigned long currentPage() const { return currentPage_; }
    void setCurrentPage(unsigned long p) { currentPage_ = p; }
    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }

    void adminLevelLabelDidClick(long tag);
    void closeAction();
    static CGFloat labelWidth() { return kLabelWidth; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> makeTab(long tag, bool takesTaps);
    void setTabText(const std::shared_ptr<UILabel>& label, const std::string& text);
    std::string provincePrompt() const;

    // Weak because the picker owns this bar and is also its delegate; a strong pointer here would
    // make a cycle and neither would be freed.
    std::weak_ptr<JQAddressPickerTopBarDelegate> delegate_;
    unsigned long style_ = 0;
    bool canSelectOtherAdminLevel_ = true;
    JQAdressPickerItemPtr province_, city_, area_, town_;
    std::vector<std::shared_ptr<UILabel>> labels_;
    std::shared_ptr<UILabel> titleLabel_, provinceLabel_, cityLabel_, areaLabel_, townLabel_;
    std::shared_ptr<UIImageView> closeImageView_;
    unsigned long currentPage_ = 0;
    std::string title_;
    unsigned long focused_ = 0;
};
