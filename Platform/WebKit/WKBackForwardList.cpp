/*
 * Answers a web view's history questions by asking the engine's own back-forward list on each call
 * and wrapping what it returns in new items; nothing is cached here, so two calls give distinct
 * objects for the same entry.
 */
#include "WebKit/KVWebEngine.h"
#include "WebKit/WKBackForwardList.h"

namespace {

// Null in gives null out, which is how the end of the history reaches the caller. The engine may
// have no string for an entry, so null ones become empty before they are converted.
std::shared_ptr<WKBackForwardListItem> itemOf(WebKitBackForwardListItem* item) {
    if (!item) return nullptr;
    const char* uri = webkit_back_forward_list_item_get_uri(item);
    const char* original = webkit_back_forward_list_item_get_original_uri(item);
    const char* title = webkit_back_forward_list_item_get_title(item);
    return std::make_shared<WKBackForwardListItem>(NSURL::URLWithString(uri ? uri : ""), title ? title : "",
                                                   NSURL::URLWithString(original ? original : ""));
}

std::vector<std::shared_ptr<WKBackForwardListItem>> itemsOf(GList* list) {
    std::vector<std::shared_ptr<WKBackForwardListItem>> items;
    for (GList* l = list; l; l = l->next) items.push_back(itemOf(WEBKIT_BACK_FORWARD_LIST_ITEM(l->data)));
    // The engine hands over the list's cells but keeps the entries, so only the cells are freed,
    // after the last one is read.
    g_list_free(list);
    return items;
}

// Null when the view is gone or has no engine yet; callers answer that with no item or an empty
// list. The pointer is borrowed from the engine's view, so it must not be kept or released.
WebKitBackForwardList* listOf(const std::weak_ptr<WKWebView>& view) {
    auto v = view.lock();
    return v && v->kvHasEngine() ? webkit_web_view_get_back_forward_list(v->kvEngine().view) : nullptr;
}

}  // namespace

std::shared_ptr<WKBackForwardListItem> WKBackForwardList::currentItem() const {
    auto* list = listOf(webView_);
    return list ? itemOf(webkit_back_forward_list_get_current_item(list)) : nullptr;
}

std::shared_ptr<WKBackForwardListItem> WKBackForwardList::backItem() const {
    auto* list = listOf(webView_);
    return list ? itemOf(webkit_back_forward_list_get_back_item(list)) : nullptr;
}

std::shared_ptr<WKBackForwardListItem> WKBackForwardList::forwardItem() const {
    auto* list = listOf(webView_);
    return list ? itemOf(webkit_back_forward_list_get_forward_item(list)) : nullptr;
}

std::shared_ptr<WKBackForwardListItem> WKBackForwardList::itemAtIndex(long index) const {
    auto* list = listOf(webView_);
    // The engine counts from the current item too, so -1 passes through unchanged as the previous
    // page; an index beyond either end finds no entry and gives null.
    return list ? itemOf(webkit_back_forward_list_get_nth_item(list, static_cast<gint>(index))) : nullptr;
}

std::vector<std::shared_ptr<WKBackForwardListItem>> WKBackForwardList::backList() const {
    auto* list = listOf(webView_);
    return list ? itemsOf(webkit_back_forward_list_get_back_list(list)) : std::vector<std::shared_ptr<WKBackForwardListItem>>{};
}

std::vector<std::shared_ptr<WKBackForwardListItem>> WKBackForwardList::forwardList() const {
    auto* list = listOf(webView_);
    return list ? itemsOf(webkit_back_forward_list_get_forward_list(list))
                : std::vector<std::shared_ptr<WKBackForwardListItem>>{};
}
