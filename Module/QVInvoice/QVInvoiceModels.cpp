/*
 * Measures the height of a tip row and turns an invoice's JSON object into its typed record.
 */
#include "QVInvoice/QVInvoiceModels.h"

#include <limits>

#include "Graphics/UIFont.h"
#include "JQFoundation/JQJSONField.h"
#include "QVFoundation/NSString+QVTextSize.h"
#include "UIKit/UIScreen.h"

// Call it once content is set and before the row is shown: the height starts at 0, which would
// leave the row invisible. Text measured at 43 gives a row of 63.
void QVInvoiceTipsModel::getCellHeight() {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 30;
    cellHegiht = qv_heightWithFont(content, UIFont::systemFontOfSize(12), width) + 20;
}

std::shared_ptr<QVInvoiceJsonModel> QVInvoiceJsonModel::modelWithJSON(const nlohmann::json& o) {
    using namespace jqfield;
    // Anything but an object gives null, so callers must test the result.
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVInvoiceJsonModel>();
    m->bankAccount = textOrNumber(o, "bankAccount");
    m->content = textOrNumber(o, "content");
    m->depositBank = textOrNumber(o, "depositBank");
    m->email = textOrNumber(o, "email");
    m->mobile = textOrNumber(o, "mobile");
    m->orderId = textOrNumber(o, "orderId");
    m->price = textOrNumber(o, "price");
    m->registeredAddress = textOrNumber(o, "registeredAddress");
    m->registeredMobile = textOrNumber(o, "registeredMobile");
    // Limits a number to the 32-bit range instead of letting it wrap: 3000000000 becomes
    // 2147483647, where a bare cast would give -1294967296.
    const auto narrow = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    m->shipAddressId = narrow(integer(o, "shipAddressId"));
    m->taxNumber = textOrNumber(o, "taxNumber");
    m->title = textOrNumber(o, "title");
    m->titleType = narrow(integer(o, "titleType"));
    m->type = narrow(integer(o, "type"));
    m->invoiceAddress = textOrNumber(o, "invoiceAddress");
    return m;
}
