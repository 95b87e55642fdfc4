#include "QVInvoice/QVInvoiceModels.h"

#include <limits>

#include "Graphics/UIFont.h"
#include "QVCommodity/QVModelFields.h"
#include "QVFoundation/NSString+QVTextSize.h"
#include "UIKit/UIScreen.h"

void QVInvoiceTipsModel::getCellHeight() {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 30;
    cellHegiht = qv_heightWithFont(content, UIFont::systemFontOfSize(12), width) + 20;
}

std::shared_ptr<QVInvoiceJsonModel> QVInvoiceJsonModel::modelWithJSON(const nlohmann::json& o) {
    using namespace qvfields;
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVInvoiceJsonModel>();
    m->bankAccount = text(o, "bankAccount");
    m->content = text(o, "content");
    m->depositBank = text(o, "depositBank");
    m->email = text(o, "email");
    m->mobile = text(o, "mobile");
    m->orderId = text(o, "orderId");
    m->price = text(o, "price");
    m->registeredAddress = text(o, "registeredAddress");
    m->registeredMobile = text(o, "registeredMobile");
    const auto narrow = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    m->shipAddressId = narrow(integer(o, "shipAddressId"));
    m->taxNumber = text(o, "taxNumber");
    m->title = text(o, "title");
    m->titleType = narrow(integer(o, "titleType"));
    m->type = narrow(integer(o, "type"));
    m->invoiceAddress = text(o, "invoiceAddress");
    return m;
}
