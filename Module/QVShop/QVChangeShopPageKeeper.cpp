// A page's shop-change call waits with the change-shop data until the
// change-shop screen answers it: the bridge hands the call over here.
#include "QVShop/QVChangeShopBridgeDB.h"
#include "QVWebBridge/QVChangeShopBridge.h"

namespace {

const bool kQVChangeShopPageKeeperInstalled = [] {
    QVChangeShopBridge::setPendingChangeKeeper([](const nlohmann::json& data, QVChangeShopBridge::Reply reply) {
        auto pending = QVChangeShopBridgeDB::sharedInstance();
        pending->data = data;
        pending->responseCallback = [reply](const nlohmann::json& answer, const NSErrorPtr&) {
            if (reply) reply(answer);
        };
    });
    return true;
}();

}  // namespace
