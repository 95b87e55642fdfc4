/*
 * Shows a bottom sheet in which a region is picked level by level, one page of a sideways scroll
 * view per level, with an item table and a narrow letter index on it. A factory stores the data,
 * then applies the preselection, which opens the first pages. A tapped row reaches didChooseRow,
 * which records the item, drops deeper pages and opens the next one or reports the choice and
 * hides the sheet. Both table lists run in step, and a position in them is the page number. Marks
 * live in the shared items, so a changed choice must clear the old ones.
 */
#include "JQAddressPicker/JQAddressPickerView.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Dispatch/Dispatch.h"
#include "Graphics/UIFont.h"
#include "JQAddressPicker/JQAddressPickerSafeCollection.h"
#include "JQAddressPicker/JQAdressPickerItemCell.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQUI/Base/JQTableView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(JQAddressPickerView);

namespace {

constexpr const char* kItemCellIdentifier = "JQAdressPickerItemCell";
constexpr const char* kLetterCellIdentifier = "JQAddressPickerLetterCell";
// Finds the label again inside a reused letter cell, which keeps no other handle to it.
constexpr long kLetterLabelTag = 1001;
constexpr double kAnimationSeconds = 0.25;
// The fixed gap the index is centred above, as the top bar's height was
// once planned.
constexpr CGFloat kIndexTopGap = 64;

// A region code's integer value as the platform reads a text's leading
// number: optional blanks and sign, then digits; 0 when there are none.
long long codeValue(const JQAdressPickerItemPtr& item) {
    // A null item and an item without a code both count as 0, so they cannot be told apart from a
    // real code of "0". The matching in setProvinceCityAreaTown depends on this.
    if (!item || !item->code()) return 0;
    return std::strtoll(item->code()->c_str(), nullptr, 10);
}

void unmarkAll(const JQAdressPickerItemList& items) {
    for (const auto& item : items) item->setIsSelected(false);
}

// Returns a reference, so the empty case needs a list that outlives the call; hence the static
// one. Callers can loop over the result without checking for a null item or missing children.
const JQAdressPickerItemList& childrenOf(const JQAdressPickerItemPtr& item) {
    static const JQAdressPickerItemList none;
    return item && item->children() ? *item->children() : none;
}

}  // namespace

// Builds only the bar and the empty pager. Tables come later, because they need a shared pointer
// to this view as data source and delegate, and none exists while the constructor runs.
JQAddressPickerView::JQAddressPickerView() {
    setBackgroundColor(UIColor::whiteColor());
    const CGFloat width = pageWidth();
    const CGFloat height = sheetHeight();
    setFrame(CGRectMake(0, 0, width, height));
    topBar_ = std::make_shared<JQAddressPickerTopBar>(CGRectMake(0, 0, width, kTopBarHeight));
    addSubview(topBar_);
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, kTopBarHeight, width, height - kTopBarHeight));
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setContentInset(UIEdgeInsetsZero);
    // Each page is placed by plain multiples of the page width from offset zero, so the system
    // must not add insets of its own.
    scrollView_->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    scrollView_->setScrollEnabled(canSelectOtherAdminLevel_);
    addSubview(scrollView_);
}

// The sheet takes 636/812 of the window's height: 636 points on a window of 812, about 522 on one
// of 667. The multiplication has to come first, since 636 / 812 alone is an integer division and
// gives 0. Without a key window the screen's height is used.
CGFloat JQAddressPickerView::sheetHeight() {
    auto window = UIApplication::keyWindow();
    const CGFloat windowHeight = window ? window->bounds().size.height : UIScreen::mainScreen()->bounds().size.height;
    return windowHeight * 636 / 812;
}

CGFloat JQAddressPickerView::pageWidth() const { return UIScreen::mainScreen()->bounds().size.width; }

// Screens up to 667 points high get tighter rows, so that a long index still fits. The value also
// feeds the index height and the label's position, so all three change together.
CGFloat JQAddressPickerView::letterRowHeight() const {
    return UIScreen::mainScreen()->bounds().size.height <= 667 ? 16 : 22;
}

// The steps have an order: the data must be in place before the preselection searches it, and the
// preselection opens page 0 even though nothing is chosen here. A picker made without this last
// step would have no tables.
std::shared_ptr<JQAddressPickerView> JQAddressPickerView::initWithDataSource(const JQAdressPickerItemList& dataSource) {
    auto view = std::make_shared<JQAddressPickerView>();
    view->configData(dataSource, 0);
    view->topBar_->setDelegate(view->self_as<JQAddressPickerView>());
    view->topBar_->setStyle(0);
    view->setProvinceCityAreaTown(nullptr, nullptr, nullptr, nullptr);
    return view;
}

std::shared_ptr<JQAddressPickerView> JQAddressPickerView::initWithDataSource(const JQAdressPickerItemList& dataSource,
                                                                             const JQAdressPickerItemPtr& province,
                                                                             const JQAdressPickerItemPtr& city,
                                                                             const JQAdressPickerItemPtr& area,
                                                                             const JQAdressPickerItemPtr& town) {
    auto view = std::make_shared<JQAddressPickerView>();
    view->configData(dataSource, 0);
    view->topBar_->setDelegate(view->self_as<JQAddressPickerView>());
    view->topBar_->setStyle(0);
    view->setProvinceCityAreaTown(province, city, area, town);
    return view;
}

std::shared_ptr<JQAddressPickerView> JQAddressPickerView::initWithDataSource(
    const JQAdressPickerItemList& dataSource, const std::optional<std::string>& provinceName,
    const std::optional<std::string>& cityName) {
    auto view = std::make_shared<JQAddressPickerView>();
    // Style 1 stops at the city: pages 2 and 3 have no rows, and choosing a city confirms at once.
    view->configData(dataSource, 1);
    view->topBar_->setDelegate(view->self_as<JQAddressPickerView>());
    view->topBar_->setStyle(1);
    // The top bar made its first prompt before it knew the style.
    view->topBar_->setProvince(nullptr);
    view->setProvinceNameCityName(provinceName, cityName);
    return view;
}

// Clears the marks on all four levels first, because the items are shared through pointers and may
// still carry marks from an earlier use of the same data. The entries of each list must not be
// null, as they are dereferenced unchecked.
void JQAddressPickerView::configData(const JQAdressPickerItemList& dataSource, unsigned long style) {
    style_ = style;
    for (const auto& province : dataSource) {
        province->setIsSelected(false);
        for (const auto& city : childrenOf(province)) {
            city->setIsSelected(false);
            for (const auto& area : childrenOf(city)) {
                area->setIsSelected(false);
                unmarkAll(childrenOf(area));
            }
        }
    }
    // Deeper levels get their letters from the chosen parent item. Provinces have no parent, so
    // their index is collected here from the items that head a letter group.
    provinceFirstLetters_.clear();
    for (const auto& province : dataSource)
        if (province->firstLetter() && province->isHead()) provinceFirstLetters_.push_back(*province->firstLetter());
    provinceArray_ = dataSource;
}

void JQAddressPickerView::setCanSelectOtherAdminLevel(bool value) {
    canSelectOtherAdminLevel_ = value;
    topBar_->setCanSelectOtherAdminLevel(value);
    scrollView_->setScrollEnabled(false);
}

// The reference points at a member list, so it shows the new rows once didChooseRow replaces that
// list. A page outside 0 to 3 gives the empty list, which also covers the -1 that pageOfTable
// returns for an unknown table.
const JQAdressPickerItemList& JQAddressPickerView::arrayForPage(unsigned long page) const {
    static const JQAdressPickerItemList none;
    switch (page) {
        case 0: return provinceArray_;
        case 1: return cityArray_;
        case 2: return style_ == 1 ? none : areaArray_;
        case 3: return style_ == 1 ? none : townArray_;
        default: return none;
    }
}

std::vector<std::string> JQAddressPickerView::lettersForPage(unsigned long page) const {
    if (page == 0) return provinceFirstLetters_;
    // The letters of a page belong to the item chosen one level up: page 2 lists areas, so the
    // selected city is asked. With nothing chosen there, the index is empty.
    const JQAdressPickerItemPtr owner = page == 1 ? selectedProvince_ : page == 2 ? selectedCity_ : page == 3 ? selectedArea_ : nullptr;
    if (owner && owner->childrenFirstLetters()) return *owner->childrenFirstLetters();
    return {};
}

// Tells the tables apart by address, since this view serves them all as data source and delegate.
// The flag is written only on a match, so callers set it to false beforehand; -1 means the table
// is not, or no longer, in either list.
long JQAddressPickerView::pageOfTable(const UITableView* table, bool* isLetterTable) const {
    for (size_t i = 0; i < tableviews_.size(); ++i)
        if (tableviews_[i].get() == table) {
            *isLetterTable = false;
            return static_cast<long>(i);
        }
    for (size_t i = 0; i < firstLetterTableviews_.size(); ++i)
        if (firstLetterTableviews_[i].get() == table) {
            *isLetterTable = true;
            return static_cast<long>(i);
        }
    return -1;
}

// ------------------------------------------------------------------ pages

void JQAddressPickerView::addTableView() {
    const CGFloat width = pageWidth();
    // Read before the push below, so the count of existing pages is the new page's number. With
    // two pages open and a width of 375 the new table starts at x = 750.
    const auto page = tableviews_.size();
    auto table = std::make_shared<JQTableView>(
        CGRectMake(width * page, 0, width, scrollView_->bounds().size.height));
    table->setEstimatedRowHeight(44);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setSeparatorInset(UIEdgeInsetsZero);
    // Lets the last row scroll clear of the bottom safe area, with 10 points to spare.
    CGFloat bottom = 10;
    if (auto window = UIApplication::keyWindow()) bottom += window->safeAreaInsets().bottom;
    table->setContentInset(UIEdgeInsetsMake(0, 0, bottom, 0));
    table->registerClassForCellReuseIdentifier<JQAdressPickerItemCell>(kItemCellIdentifier);
    table->setDataSource(self_as<JQAddressPickerView>());
    table->setDelegate(self_as<JQAddressPickerView>());
    // From here on pageOfTable knows the table. A row count asked for earlier would get 0.
    tableviews_.push_back(table);
    scrollView_->addSubview(table);
    // Must follow the push so that the new page is counted. The height of 0 keeps the pager from
    // scrolling vertically, which is left to the tables.
    scrollView_->setContentSize(CGSizeMake(width * tableviews_.size(), 0));
}

// Call this right after addTableView: the two lists have to keep equal length, and being added
// later puts the index in front of the item table.
void JQAddressPickerView::addFirstLetterTableView() {
    auto table = std::make_shared<JQTableView>(CGRectZero, UITableViewStyle::Plain);
    table->layer()->setCornerRadius(7.5);
    table->setClipsToBounds(true);
    table->setBackgroundColor(UIColor_colorWithHexString("F8F8F8", 1));
    table->setRowHeight(letterRowHeight());
    table->setEstimatedRowHeight(0);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    // The 11 points above and below are the 22 that layoutFirstLetterTable adds to the height;
    // change them together.
    table->setContentInset(UIEdgeInsetsMake(11, 0, 11, 0));
    // The frame is made tall enough for every letter, so there is nothing to scroll.
    table->setScrollEnabled(false);
    table->setDataSource(self_as<JQAddressPickerView>());
    table->setDelegate(self_as<JQAddressPickerView>());
    firstLetterTableviews_.push_back(table);
    scrollView_->addSubview(table);
    // Runs after the push because the layout looks the table up by its index.
    layoutFirstLetterTable(firstLetterTableviews_.size() - 1);
}

// Fits the index to its letter count. With 20 letters of 22 points the height is 440 + 22 = 462.
// On page 1 at a width of 375, x is 750 - 25 = 725, which leaves 10 points to the right of the 15
// point strip. In a pager 566 points high, y is (566 - 64 - 462) / 2 = 20.
void JQAddressPickerView::layoutFirstLetterTable(unsigned long page) {
    if (page >= firstLetterTableviews_.size()) return;
    const CGFloat rowHeight = letterRowHeight();
    const CGFloat height = rowHeight * lettersForPage(page).size() + 22;
    const CGFloat x = pageWidth() * (page + 1) - 15 - 10;
    const CGFloat y = (scrollView_->bounds().size.height - kIndexTopGap - height) / 2;
    firstLetterTableviews_[page]->setFrame(CGRectMake(x, y, 15, height));
}

void JQAddressPickerView::reloadPage(unsigned long page) {
    if (page < tableviews_.size()) tableviews_[page]->reloadData();
    if (page < firstLetterTableviews_.size()) {
        firstLetterTableviews_[page]->reloadData();
        // Another parent may bring a different number of letters, so the strip is resized with
        // each reload.
        layoutFirstLetterTable(page);
    }
}

// Adds one page at most, so pages have to be ensured in rising order: asking for page 2 while only
// page 0 exists would create page 1.
void JQAddressPickerView::ensurePage(unsigned long page) {
    if (page >= tableviews_.size()) {
        addTableView();
        addFirstLetterTableView();
    } else {
        reloadPage(page);
    }
}

void JQAddressPickerView::scrollRowToTopLater(unsigned long page, const JQAdressPickerItemPtr& item) {
    const auto& items = arrayForPage(page);
    auto it = std::find(items.begin(), items.end(), item);
    // A null item or one missing from the page is no error; the table simply stays where it is.
    if (!item || it == items.end()) return;
    const long row = it - items.begin();
    std::weak_ptr<JQAddressPickerView> weak = self_as<JQAddressPickerView>();
    // Put off to a later turn of the main queue, so the table has its rows before it is scrolled.
    // By then the picker may be gone, the page removed or the list shorter, so the block holds a
    // weak pointer and checks the page and the row again.
    dispatch_async(dispatch_get_main_queue(), [weak, page, row] {
        auto self = weak.lock();
        if (!self || page >= self->tableviews_.size()) return;
        if (row >= self->tableviews_[page]->numberOfRowsInSection(0)) return;
        self->tableviews_[page]->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                                        UITableViewScrollPosition::Top, false);
    });
}

// Keeps pages 0 to the given one. With four pages open, page 1 leaves two tables and a content
// width of two pages. Both lists shrink together, so their indexes still match.
void JQAddressPickerView::removePagesAfter(unsigned long page) {
    while (tableviews_.size() > page + 1) {
        tableviews_.back()->removeFromSuperview();
        tableviews_.pop_back();
    }
    while (firstLetterTableviews_.size() > page + 1) {
        firstLetterTableviews_.back()->removeFromSuperview();
        firstLetterTableviews_.pop_back();
    }
    scrollView_->setContentSize(CGSizeMake(pageWidth() * (page + 1), 0));
}

void JQAddressPickerView::scrollToPage(unsigned long page) {
    // The page must have been added before. Reloading first means that the slide already shows the
    // current rows and a fitting index.
    reloadPage(page);
    const CGFloat x = pageWidth() * page;
    auto scroll = scrollView_;
    UIView::animateWithDuration(kAnimationSeconds, [scroll, x] { scroll->setContentOffset(CGPointMake(x, 0)); });
    topBar_->focusAtIndex(page);
}

// ------------------------------------------------------------ preselection

void JQAddressPickerView::setProvinceCityAreaTown(const JQAdressPickerItemPtr& province,
                                                  const JQAdressPickerItemPtr& city,
                                                  const JQAdressPickerItemPtr& area,
                                                  const JQAdressPickerItemPtr& town) {
    // Former choices are dropped first, since a level without a match leaves its pointer
    // untouched.
    selectedProvince_ = selectedCity_ = selectedArea_ = selectedTown_ = nullptr;
    // Matches by code, not by pointer, so the wanted item may come from another copy of the data.
    // A match also loads the next level's list, which is why the calls below must go from province
    // down to area.
    const auto pick = [](const JQAdressPickerItemList& items, const JQAdressPickerItemPtr& wanted,
                         JQAdressPickerItemPtr& selected, JQAdressPickerItemList& next) {
        const long long value = codeValue(wanted);
        for (const auto& item : items) {
            if (codeValue(item) == value) {
                item->setIsSelected(true);
                selected = item;
                next = childrenOf(item);
            } else {
                item->setIsSelected(false);
            }
        }
    };
    pick(provinceArray_, province, selectedProvince_, cityArray_);
    pick(cityArray_, city, selectedCity_, areaArray_);
    pick(areaArray_, area, selectedArea_, townArray_);
    long long townValue = town ? codeValue(town) : 0;
    // A town code of -1 is turned into 0 and then looked for among the towns. A null town also
    // searches for 0, but the flag keeps the two cases apart for the scrolling below.
    const bool noTownWanted = townValue == -1;
    if (noTownWanted) townValue = 0;
    for (const auto& item : townArray_) {
        const bool match = codeValue(item) == townValue;
        item->setIsSelected(match);
        if (match) selectedTown_ = item;
    }

    // Page 0 is opened whether or not anything matched. Each deeper page is opened only if its own
    // level has a choice, so on a new picker a chosen province and city give two pages.
    ensurePage(0);
    topBar_->setProvince(selectedProvince_);
    scrollRowToTopLater(0, selectedProvince_);
    if (selectedCity_) {
        ensurePage(1);
        topBar_->setCity(selectedCity_);
        reloadPage(1);
        scrollRowToTopLater(1, selectedCity_);
        if (selectedArea_) {
            ensurePage(2);
            topBar_->setArea(selectedArea_);
            reloadPage(2);
            // With the code -1 and no matching town, the area table keeps its position. With -1
            // and a match, the area is scrolled to but the town table is not.
            if (!(noTownWanted && !selectedTown_)) scrollRowToTopLater(2, selectedArea_);
            if (selectedTown_) {
                ensurePage(3);
                topBar_->setTown(selectedTown_);
                reloadPage(3);
                if (!noTownWanted) scrollRowToTopLater(3, selectedTown_);
            }
        }
    }
    const unsigned long pages = tableviews_.size();
    // Jumps to the deepest open page without animation: three pages of 375 points give an offset
    // of 750.
    scrollView_->setContentOffset(CGPointMake(pageWidth() * (pages - 1), 0));
    std::weak_ptr<JQAddressPickerView> weak = self_as<JQAddressPickerView>();
    // The focus is set in a later turn, after the bar has taken in all the items above. The page
    // count is copied into the block, so later changes do not alter the target.
    dispatch_async(dispatch_get_main_queue(), [weak, pages] {
        if (auto self = weak.lock()) self->topBar_->focusAtIndex(pages - 1);
    });
}

// Turns names into items and leaves the rest to the matching by code. A city is sought only among
// the children of the province found, and a missing, empty or unknown name selects nothing. If a
// name occurs twice, the later item wins.
void JQAddressPickerView::setProvinceNameCityName(const std::optional<std::string>& provinceName,
                                                  const std::optional<std::string>& cityName) {
    JQAdressPickerItemPtr province, city;
    if (provinceName && !provinceName->empty()) {
        for (const auto& item : provinceArray_)
            if (item->name() == provinceName) province = item;
        if (province && cityName && !cityName->empty()) {
            for (const auto& item : childrenOf(province))
                if (item->name() == cityName) city = item;
        }
    }
    setProvinceCityAreaTown(province, city, nullptr, nullptr);
}

// ------------------------------------------------------------ choosing

void JQAddressPickerView::didChooseRow(unsigned long page, long row) {
    auto item = JQAddressPickerAt(arrayForPage(page), static_cast<size_t>(row));
    if (!item) return;
    item->setIsSelected(true);
    if (page < tableviews_.size())
        tableviews_[page]->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(row, 0)}, UITableViewRowAnimation::None);

    const JQAdressPickerItemList* next = nullptr;
    bool confirm = false;
    switch (page) {
        case 0:
            // Tapping the same province again keeps the deeper choices and their marks, so the
            // city page opens again with its former city still marked.
            if (item != selectedProvince_) {
                if (selectedProvince_) selectedProvince_->setIsSelected(false);
                selectedCity_ = selectedArea_ = selectedTown_ = nullptr;
                // Has to run before cityArray_ is replaced below. Afterwards the former cities are
                // out of reach and would show up marked when their province is chosen again.
                unmarkAll(cityArray_);
                unmarkAll(areaArray_);
                unmarkAll(townArray_);
            }
            selectedProvince_ = item;
            cityArray_ = childrenOf(item);
            topBar_->setProvince(item);
            next = &cityArray_;
            if (style_ == 1 && item->isDirectCityForQV()) {
                next = nullptr;
                confirm = true;
            }
            break;
        case 1: {
            if (item != selectedCity_) {
                if (selectedCity_) selectedCity_->setIsSelected(false);
                selectedArea_ = selectedTown_ = nullptr;
                unmarkAll(areaArray_);
                unmarkAll(townArray_);
            }
            selectedCity_ = item;
            areaArray_ = childrenOf(item);
            topBar_->setCity(item);
            // In style 1 the city is the last level, so no next list is offered and confirm is set
            // below whatever children the city has.
            next = style_ == 0 ? &areaArray_ : nullptr;
            const bool childless = areaArray_.empty();
            if (childless || style_ == 1) topBar_->focusAtIndex(1);
            confirm = style_ == 1 || (selectedProvince_ && selectedProvince_->isDirectCityForQV()) || childless;
            break;
        }
        case 2:
            if (item != selectedArea_) {
                if (selectedArea_) selectedArea_->setIsSelected(false);
                selectedTown_ = nullptr;
                unmarkAll(townArray_);
            }
            selectedArea_ = item;
            townArray_ = childrenOf(item);
            topBar_->setArea(item);
            topBar_->focusAtIndex(2);
            next = &townArray_;
            // An area without towns is a complete choice.
            confirm = townArray_.empty();
            break;
        case 3:
            if (item != selectedTown_ && selectedTown_) selectedTown_->setIsSelected(false);
            selectedTown_ = item;
            topBar_->setTown(item);
            topBar_->focusAtIndex(3);
            confirm = true;
            break;
        default: return;
    }

    // Deeper pages still show the former branch, so they go before a new one is added. This also
    // makes the next addTableView land exactly at page + 1.
    removePagesAfter(page);
    // A confirming choice (a municipality's city) opens no further page.
    if (next && !next->empty() && !confirm) {
        addTableView();
        addFirstLetterTableView();
        scrollToPage(page + 1);
    } else if (style_ == 1) {
        // A final choice in style 1 moves back to its own page and focuses its tab. In style 0 the
        // offset is left alone.
        scrollToPage(page);
    }
    // The earlier row reload covered just the tapped row. The row that lost its mark has to be
    // drawn again too, so the whole table is reloaded.
    if (page < tableviews_.size()) tableviews_[page]->reloadData();

    // The delegate hears of the choice before the sheet starts to leave. Levels below the last one
    // chosen can be null, as when a city has no areas.
    if (confirm) {
        if (auto d = delegate())
            d->addressPickerDidSelectProvinceCityAreaTown(this, selectedProvince_, selectedCity_, selectedArea_,
                                                          selectedTown_);
        hide();
    }
}

// ------------------------------------------------------------ top bar

void JQAddressPickerView::addressPickerTopBarDidTapType(unsigned long type) {
    // A tab can show a prompt before its page exists; a tap on such a tab does nothing.
    if (type >= tableviews_.size()) return;
    const CGFloat x = pageWidth() * type;
    auto scroll = scrollView_;
    UIView::animateWithDuration(kAnimationSeconds, [scroll, x] { scroll->setContentOffset(CGPointMake(x, 0)); });
    topBar_->focusAtIndex(type);
}

void JQAddressPickerView::addressPickerTopBarDidExecuteCloseAction() { cancel(); }

// Reached from the close icon and from a tap on the dimmed background. It reports no region, and
// the marks in the items stay as they are.
void JQAddressPickerView::cancel() {
    if (auto d = delegate()) d->didCancelPicker();
    hide();
}

// ------------------------------------------------------------ tables

long JQAddressPickerView::tableViewNumberOfRowsInSection(UITableView* tableView, long) {
    bool letters = false;
    const long page = pageOfTable(tableView, &letters);
    if (page < 0) return 0;
    // The conditional covers the whole expression: in style 1, pages from 2 on have no index even
    // if the chosen item lists letters.
    if (letters) return style_ == 1 && page >= 2 ? 0 : static_cast<long>(lettersForPage(page).size());
    return static_cast<long>(arrayForPage(page).size());
}

std::shared_ptr<UITableViewCell> JQAddressPickerView::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                     const NSIndexPath& indexPath) {
    bool letters = false;
    const long page = pageOfTable(tableView, &letters);
    if (letters) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(kLetterCellIdentifier);
        // The label is built once per cell. Its text and frame are set further down on every use,
        // because a reused cell still shows its last letter.
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, kLetterCellIdentifier);
            cell->setBackgroundColor(UIColor::clearColor());
            cell->contentView()->setBackgroundColor(UIColor::clearColor());
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
            auto label = std::make_shared<UILabel>();
            label->setTag(kLetterLabelTag);
            label->setFont(UIFont::systemFontOfSize(10));
            label->setTextColor(UIColor_colorWithHexString("7F7F7F", 1));
            label->setTextAlignment(NSTextAlignmentCenter);
            cell->contentView()->addSubview(label);
        }
        const auto all = lettersForPage(page);
        auto label = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(kLetterLabelTag));
        if (label) {
            label->setText(static_cast<size_t>(indexPath.row()) < all.size() ? all[indexPath.row()] : "");
            // Centres a 10 point label in the strip: 2.5 points on either side make 15, and a row
            // of 22 leaves 6 above and below, a row of 16 leaves 3.
            label->setFrame(CGRectMake(2.5, (letterRowHeight() - 10) / 2, 10, 10));
        }
        return cell;
    }
    auto cell = tableView->dequeueReusableCell<JQAdressPickerItemCell>(kItemCellIdentifier);
    if (!cell) cell = std::make_shared<JQAdressPickerItemCell>();
    cell->setItem(JQAddressPickerAt(arrayForPage(page), static_cast<size_t>(indexPath.row())));
    std::weak_ptr<JQAddressPickerView> weak = self_as<JQAddressPickerView>();
    const long row = indexPath.row();
    // The picker owns the table and through it the cell, so the callback holds the picker weakly
    // to avoid a cycle. Page and row are fixed at this moment, and a reused cell has its callback
    // replaced along with its item.
    cell->setTapCallBack([weak, page, row] {
        if (auto self = weak.lock()) self->didChooseRow(static_cast<unsigned long>(page), row);
    });
    return cell;
}

CGFloat JQAddressPickerView::tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    bool letters = false;
    const long page = pageOfTable(tableView, &letters);
    if (letters || page < 0) return letterRowHeight();
    const auto& items = arrayForPage(page);
    const auto row = static_cast<size_t>(indexPath.row());
    return JQAdressPickerItemCell::heightForItem(row < items.size() ? items[row] : nullptr);
}

void JQAddressPickerView::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    bool letters = false;
    const long page = pageOfTable(tableView, &letters);
    if (page < 0) return;
    // Item rows are chosen through the cell's own tap callback, so here the table's selection is
    // only undone. Choosing here as well would run didChooseRow twice.
    if (!letters) {
        tableView->deselectRowAtIndexPath(indexPath, false);
        return;
    }
    const auto all = lettersForPage(page);
    if (static_cast<size_t>(indexPath.row()) >= all.size()) return;
    const std::string letter = all[indexPath.row()];
    const auto& items = arrayForPage(page);
    for (size_t i = 0; i < items.size(); ++i) {
        // Only the head of a letter group is a target, so a tap on a letter brings the group's
        // first row to the top. An item without a letter never equals one.
        if (items[i]->isHead() && items[i]->firstLetter() == letter) {
            std::weak_ptr<JQAddressPickerView> weak = self_as<JQAddressPickerView>();
            const long row = static_cast<long>(i);
            dispatch_async(dispatch_get_main_queue(), [weak, page, row] {
                auto self = weak.lock();
                // The page may have been removed between the tap and this turn of the queue.
                if (!self || static_cast<size_t>(page) >= self->tableviews_.size()) return;
                self->tableviews_[page]->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                                                UITableViewScrollPosition::Top, false);
            });
            return;
        }
    }
}

void JQAddressPickerView::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    // The tables have this view as delegate too, so their vertical scrolling can arrive here. Only
    // the pager's offset tells a page: 750 / 375 gives 2.
    if (scrollView != scrollView_.get()) return;
    const CGFloat width = pageWidth();
    if (width > 0) topBar_->focusAtIndex(static_cast<unsigned long>(scrollView->contentOffset().x / width));
}

// ------------------------------------------------------------ show / hide

bool JQAddressPickerView::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) {
    auto background = backgroundView_.lock();
    if (!background || !touch) return false;
    auto view = touch->view();
    // A touch only just begun may not know its view yet.
    if (!view) view = background->hitTest(touch->locationInView(background.get()), nullptr);
    return view == background;
}

// Does nothing without a key window. Otherwise the sheet starts just below the screen and slides
// up: in a window of 812 points its top moves from 812 to 176.
void JQAddressPickerView::show() {
    auto window = UIApplication::keyWindow();
    if (!window) return;
    auto background = std::make_shared<UIView>(window->bounds());
    background->setBackgroundColor(UIColor_colorWithHexString("000000", 0.5));
    background->setAlpha(0);
    window->addSubview(background);
    // Kept weakly, as the window owns the background while it is shown. Once it is removed and
    // freed, hide finds nothing and returns.
    backgroundView_ = background;
    const CGRect bounds = background->bounds();
    const CGFloat height = sheetHeight();
    setFrame(CGRectMake(0, CGRectGetMaxY(bounds), bounds.size.width, height));
    background->addSubview(self_as<UIView>());
    auto tap = std::make_shared<UITapGestureRecognizer>();
    std::weak_ptr<JQAddressPickerView> weak = self_as<JQAddressPickerView>();
    tap->addActionBlock([weak](UIGestureRecognizer& r) {
        if (r.state() != UIGestureRecognizerStateRecognized) return;
        if (auto self = weak.lock()) self->cancel();
    });
    tap->setDelegate(self_as<JQAddressPickerView>());
    background->addGestureRecognizer(tap);
    auto self = self_as<JQAddressPickerView>();
    UIView::animateWithDuration(kAnimationSeconds, [self, background, bounds, height] {
        self->setFrame(CGRectMake(0, CGRectGetMaxY(bounds) - height, bounds.size.width, height));
        background->setAlpha(1);
    });
}

// Reverses show and removes the background only when the slide has ended, since removing it sooner
// would cut the animation short. The blocks hold strong pointers, so the views last until then
// even if the caller lets go of the picker.
void JQAddressPickerView::hide() {
    auto background = backgroundView_.lock();
    if (!background) return;
    const CGRect bounds = background->bounds();
    const CGFloat height = sheetHeight();
    auto self = self_as<JQAddressPickerView>();
    UIView::animateWithDuration(
        kAnimationSeconds,
        [self, background, bounds, height] {
            self->setFrame(CGRectMake(0, CGRectGetMaxY(bounds), bounds.size.width, height));
            background->setAlpha(0);
        },
        [background](bool) {
            background->setHidden(true);
            background->removeFromSuperview();
        });
}
