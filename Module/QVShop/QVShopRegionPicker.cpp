/*
 * Shows a region picker for one request at a time and passes the confirmed province and city to a
 * callback. open stores the request in a single process-wide Pending, loading the region tree
 * first if needed, and show then builds the view from it. The delegate turns a selection into
 * confirm, while a cancel clears the request without calling back. A second open replaces the
 * stored request, and the earlier callback is dropped uncalled. Pending has no lock.
 */
#include "QVShop/QVShopRegionPicker.h"

#include <cstdlib>
#include <memory>

#include "JQAddressPicker/JQAddressPickerView.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVAddressManager/Database/QVAddressDB.h"

namespace {

class PickerAnswer : public JQAddressPickerViewDelegate {
public:
    // The area and town are ignored. A missing item or name becomes "", and a missing city code
    // becomes 0. The names are local copies, so they outlive the reset of Pending inside confirm.
    void addressPickerDidSelectProvinceCityAreaTown(JQAddressPickerView*, const JQAdressPickerItemPtr& province,
                                                    const JQAdressPickerItemPtr& city, const JQAdressPickerItemPtr&,
                                                    const JQAdressPickerItemPtr&) override {
        const std::string provinceName = province && province->name() ? *province->name() : "";
        const std::string cityName = city && city->name() ? *city->name() : "";
        // The code arrives as text and its leading digits are read: "4403" gives 4403, and text
        // without leading digits gives 0.
        const int64_t code = city && city->code() ? std::strtoll(city->code()->c_str(), nullptr, 10) : 0;
        QVShopRegionPicker::confirm(provinceName, cityName, code);
    }
    void didCancelPicker() override;
};

struct Pending {
    bool open = false;
    std::string province, city;
    QVShopRegionPicker::Picked picked;
    std::shared_ptr<PickerAnswer> answer;
    // Weak, so a stored request does not keep a dismissed view alive; confirm hides the view only
    // if it still exists.
    std::weak_ptr<JQAddressPickerView> view;
};

Pending& pending() {
    static auto* p = new Pending;
    return *p;
}

// The reset also drops Pending's reference to this very object, so nothing here may use a member
// afterwards.
void PickerAnswer::didCancelPicker() { pending() = {}; }

void show(bool onlyProvince) {
    auto& p = pending();
    const auto& tree = QVAddressDB::sharedDB()->addresses();
    if (!tree) return;  // the region file could not be read: nothing to pick from
    JQAdressPickerItemList source = *tree;
    if (onlyProvince) {
        source.clear();
        for (const auto& item : *tree) {
            // An item without a name never equals the preset, even an empty one, because an empty
            // optional differs from any string.
            if (item && item->name() == p.province) {
                source.push_back(item);
                break;
            }
        }
    }
    auto view = JQAddressPickerView::initWithDataSource(
        source, p.province.empty() ? std::nullopt : std::optional<std::string>(p.province),
        p.city.empty() ? std::nullopt : std::optional<std::string>(p.city));
    p.answer = std::make_shared<PickerAnswer>();
    view->setDelegate(p.answer);
    if (onlyProvince) view->setCanSelectOtherAdminLevel(false);
    p.view = view;
    view->show();
}

}  // namespace

void QVShopRegionPicker::open(const std::string& provinceName, const std::string& cityName, Picked picked,
                              bool onlyProvince) {
    pending() = {true, provinceName, cityName, std::move(picked), nullptr, {}};
    auto db = QVAddressDB::sharedDB();
    if (db->addresses()) {
        show(onlyProvince);
        return;
    }
    auto top = JQRouter::instance()->topVisibleViewController();
    // Held weakly, so a slow load does not keep the screen's view alive; if it has gone, there is
    // no indicator left to hide.
    std::weak_ptr<UIView> host = top ? top->view() : nullptr;
    if (auto h = host.lock()) jq_showLoading(h);
    db->fetchWithCallBack([host, onlyProvince] {
        if (auto h = host.lock()) jq_hideLoading(h);
        // The request may have been confirmed or cancelled during the load; then no picker
        // appears.
        if (pending().open) show(onlyProvince);
    });
}

bool QVShopRegionPicker::isOpen() { return pending().open; }
std::string QVShopRegionPicker::presetProvince() { return pending().province; }
std::string QVShopRegionPicker::presetCity() { return pending().city; }

void QVShopRegionPicker::confirm(const std::string& provinceName, const std::string& cityName, int64_t cityCode) {
    // The callback is moved out and Pending reset before it is called, so the callback can open
    // another picker. Resetting afterwards would wipe that new request. The hide comes before the
    // reset because the view is reached through Pending.
    auto picked = std::move(pending().picked);
    if (auto view = pending().view.lock()) view->hide();
    pending() = {};
    if (picked) picked(provinceName, cityName, cityCode);
}
