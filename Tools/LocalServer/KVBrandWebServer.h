// The H5 pages of the local brand server that the web page screen and the
// web tabs show (all GET on the H5 host, HTML, UTF-8):
//
//   /qv/culture/detail   the store tab's page, title "门店文化": the stores' story,
//                        events and services, clear of the status bar when
//                        shown full screen
//   /gux/game/main       the game tab's page, title "小岫运游戏": the day's
//                        fortune draw, the member's points and the small
//                        games, clear of the status bar when shown full
//                        screen; the names of the cookies it can read are in
//                        a hidden element with the id "cookies"
//   /qv/web/page         a brand page with coloured content, title "品牌页面";
//                        it shows the cookies it can read in an element
//                        with the id "cookies"
//   /qv/web/blank        a page that finishes loading and stays white
//   /qv/web/post         POST only: echoes its form body as the page title
//   /qv/payResult        the result page the app opens after the cashier,
//                        title "支付结果": it shows the "orderId" of its query
//                        (element id "orderId") and, by "isSuc", "支付成功" or
//                        "支付失败" (element id "payState")
//
// Faults (KVServerFault) on these routes give the failing pages: a long
// delay for a page that never finishes, an HTTP status for 404 and 500.
// Tests read the cookies each page was sent from the server's requests.
#pragma once

class KVLocalServer;

namespace KVBrandWeb {

inline constexpr const char* kStorePagePath = "/qv/culture/detail";
inline constexpr const char* kGamePagePath = "/gux/game/main";
inline constexpr const char* kBrandPagePath = "/qv/web/page";
inline constexpr const char* kBlankPagePath = "/qv/web/blank";
inline constexpr const char* kPostPagePath = "/qv/web/post";
inline constexpr const char* kPayResultPagePath = "/qv/payResult";

inline constexpr const char* kStorePageTitle = "门店文化";
inline constexpr const char* kGamePageTitle = "小岫运游戏";
inline constexpr const char* kBrandPageTitle = "品牌页面";
inline constexpr const char* kPayResultPageTitle = "支付结果";
inline constexpr const char* kPaidStateText = "支付成功";
inline constexpr const char* kUnpaidStateText = "支付失败";

// Installs the pages (again after a reset()).
void install(KVLocalServer& server);

}  // namespace KVBrandWeb
