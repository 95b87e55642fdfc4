// The region sheet: one page per region level (province, city, district
// "area", town) in a horizontally paged scroll view, each a list grouped by
// index letter with a narrow letter index at its right edge, under the top
// bar's title and level tabs. Tapping a region opens the next level, or
// confirms when the choice is complete, and the delegate hears the result.
//
// Style 0 picks four levels (the address editor); style 1 picks province and
// city (shop choice). The tree is shared with every other sheet: a new sheet
// clears the selection marks it finds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQAddressPicker/JQAddressPickerTopBar.h"
#include "JQAddressPicker/JQAdressPickerItem.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIView.h"

class JQAddressPickerView;

class JQAddressPickerViewDelegate {
public:
    virtual ~JQAddressPickerViewDelegate() = default;
    // The confirmed choice; levels not chosen are nullptr.
    virtual void addressPickerDidSelectProvinceCityAreaTown(JQAddressPickerView* picker,
                                                            const JQAdressPickerItemPtr& province,
                                                            const JQAdressPickerItemPtr& city,
                                                            const JQAdressPickerItemPtr& area,
                                                            const JQAdressPickerItemPtr& town) {}
    // Declared for three-level callers; the sheet never sends it.
    virtual void addressPickerDidSelectProvinceCityArea(JQAddressPickerView* picker,
                                                        const JQAdressPickerItemPtr& province,
                                                        const JQAdressPickerItemPtr& city,
                                                        const JQAdressPickerItemPtr& area) {}
    virtual void didCancelPicker() {}
};

class JQAddressPickerView : public UIView,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public UIGestureRecognizerDelegate,
                            public JQAddressPickerTopBarDelegate {
    OBJC_CLASS(JQAddressPickerView, UIView)
public:
    static constexpr CGFloat kTopBarHeight = 124;

    JQAddressPickerView();
    // Style 0 without a preselection.
    static std::shared_ptr<JQAddressPickerView> initWithDataSource(const JQAdressPickerItemList& dataSource);
    // Style 0 preselected by the items' codes (any may be nullptr).
    static std::shared_ptr<JQAddressPickerView> initWithDataSource(const JQAdressPickerItemList& dataSource,
                                                                   const JQAdressPickerItemPtr& province,
                                                                   const JQAdressPickerItemPtr& city,
                                                                   const JQAdressPickerItemPtr& area,
                                                                   const JQAdressPickerItemPtr& town);
    // Style 1 preselected by exact names (either may be nullopt).
    static std::shared_ptr<JQAddressPickerView> initWithDataSource(const JQAdressPickerItemList& dataSource,
                                                                   const std::optional<std::string>& provinceName,
                                                                   const std::optional<std::string>& cityName);

    std::shared_ptr<JQAddressPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQAddressPickerViewDelegate>& d) { delegate_ = d; }
    bool canSelectOtherAdminLevel() const { return canSelectOtherAdminLevel_; }
    // Stores the flag for the tabs; swiping between pages is turned off.
    void setCanSelectOtherAdminLevel(bool value);
    unsigned long style() const { return style_; }

    void show();
    void hide();

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    std::shared_ptr<UIView> backgroundView() const { return backgroundView_.lock(); }
    const std::shared_ptr<JQAddressPickerTopBar>& topBar() const { return topBar_; }
    const JQAdressPickerItemList& provinceArray() const { return provinceArray_; }
    const JQAdressPickerItemList& cityArray() const { return cityArray_; }
    const JQAdressPickerItemList& areaArray() const { return areaArray_; }
    const JQAdressPickerItemList& townArray() const { return townArray_; }
    const std::vector<std::shared_ptr<UITableView>>& tableviews() const { return tableviews_; }
    const std::vector<std::shared_ptr<UITableView>>& firstLetterTableviews() const { return firstLetterTableviews_; }
    const std::vector<std::string>& provinceFirstLetters() const { return provinceFirstLetters_; }
    const JQAdressPickerItemPtr& selectedProvince() const { return selectedProvince_; }
    const JQAdressPickerItemPtr& selectedCity() const { return selectedCity_; }
    const JQAdressPickerItemPtr& selectedArea() const { return selectedArea_; }
    const JQAdressPickerItemPtr& selectedTown() const { return selectedTown_; }

    // The sheet's height: the key window's height × 636 / 812.
    static CGFloat sheetHeight();

    void setProvinceCityAreaTown(const JQAdressPickerItemPtr& province, const JQAdressPickerItemPtr& city,
                                 const JQAdressPickerItemPtr& area, const JQAdressPickerItemPtr& town);
    void setProvinceNameCityName(const std::optional<std::string>& provinceName,
                                 const std::optional<std::string>& cityName);
    // A tap on the region of row `row` of page `page`.
    void didChooseRow(unsigned long page, long row);
    void scrollToPage(unsigned long page);

    // JQAddressPickerTopBarDelegate
    void addressPickerTopBarDidTapType(unsigned long type) override;
    void addressPickerTopBarDidExecuteCloseAction() override;

    // UITableViewDataSource / UITableViewDelegate / UIScrollViewDelegate
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    // UIGestureRecognizerDelegate: the dimming tap takes only touches on the dimming view.
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) override;

private:
    void configData(const JQAdressPickerItemList& dataSource, unsigned long style);
    void addTableView();
    void addFirstLetterTableView();
    void ensurePage(unsigned long page);
    void reloadPage(unsigned long page);
    void layoutFirstLetterTable(unsigned long page);
    void scrollRowToTopLater(unsigned long page, const JQAdressPickerItemPtr& item);
    void removePagesAfter(unsigned long page);
    void cancel();
    CGFloat letterRowHeight() const;
    CGFloat pageWidth() const;
    const JQAdressPickerItemList& arrayForPage(unsigned long page) const;
    std::vector<std::string> lettersForPage(unsigned long page) const;
    long pageOfTable(const UITableView* table, bool* isLetterTable) const;

    std::weak_ptr<JQAddressPickerViewDelegate> delegate_;
    bool canSelectOtherAdminLevel_ = true;
    unsigned long style_ = 0;
    std::shared_ptr<UIScrollView> scrollView_;
    std::weak_ptr<UIView> backgroundView_;
    std::shared_ptr<JQAddressPickerTopBar> topBar_;
    JQAdressPickerItemList provinceArray_, cityArray_, areaArray_, townArray_;
    std::vector<std::shared_ptr<UITableView>> tableviews_, firstLetterTableviews_;
    std::vector<std::string> provinceFirstLetters_;
    JQAdressPickerItemPtr selectedProvince_, selectedCity_, selectedArea_, selectedTown_;
};
