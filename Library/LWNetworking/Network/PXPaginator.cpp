/*
 * Loads a collection page by page through an object manager and keeps the counters that decide
 * which pages may be asked for next. loadPage checks the request, fills the path pattern, builds
 * the operation and enqueues it; its blocks lead to finished, which reads the answer's counters
 * before calling the success block. Those counters then steer hasNextPage, the range check and the
 * offset of the next path. Only one operation runs at a time, and a refused or failed load leaves
 * the counters of the last good page untouched.
 */
#include "LWNetworking/Network/PXPaginator.h"

#include "LWNetworking/Network/PXObjectManager.h"
#include "LWNetworking/Network/PXRouter.h"

std::shared_ptr<PXPaginator> PXPaginator::create(std::shared_ptr<PXObjectManager> manager, std::string pathPattern,
                                                 nlohmann::json parameters, PXPaginationMapping mapping,
                                                 std::vector<PXResponseDescriptor> responseDescriptors) {
    std::shared_ptr<PXPaginator> paginator(new PXPaginator());
    // Held weakly, so a paginator does not keep its manager alive; loadPage has to lock it again
    // for each load.
    paginator->manager_ = manager;
    paginator->pathPattern_ = std::move(pathPattern);
    paginator->parameters_ = std::move(parameters);
    paginator->mapping_ = std::move(mapping);
    paginator->responseDescriptors_ = std::move(responseDescriptors);
    return paginator;
}

void PXPaginator::setCompletionBlockWithSuccess(Success success, Failure failure) {
    success_ = std::move(success);
    failure_ = std::move(failure);
}

// A known page count decides alone. Without one, a full last page allows another: 50 objects at 25
// per page still offer page 3, and its empty answer ends the run.
bool PXPaginator::hasNextPage() const {
    if (!loaded_) return false;
    if (pageCount_) return currentPage_ < *pageCount_;
    return lastPageObjects_ >= perPage && perPage > 0;
}

// The offset counts objects before the page: page 3 at 25 per page gives 50. Pages start at 1, as
// page 0 would wrap the unsigned subtraction; loadPage refuses it before coming here.
std::string PXPaginator::pathForPage(size_t page) const {
    const nlohmann::json values = {{"currentPage", page}, {"perPage", perPage}, {"offset", (page - 1) * perPage}};
    return PXRouter::interpolate(pathPattern_, values, false).value_or(pathPattern_);
}

void PXPaginator::refuse(long code, const std::string& text) {
    auto self = shared_from_this();
    auto error = NSError::errorWithDomain(LWNetworkingErrorDomain, code, {{NSLocalizedDescriptionKey, text}});
    // Delivered later on the main queue, so the failure block never runs inside loadPage. The
    // strong capture keeps the paginator alive until then.
    dispatch_async(dispatch_get_main_queue(), [self, error] {
        if (self->failure_) self->failure_(*self, error);
    });
}

void PXPaginator::loadPage(size_t page) {
    if (isLoading()) return refuse(PXPaginatorErrorBusy, "a page is still loading");
    if (page < 1 || (pageCount_ && page > *pageCount_))
        return refuse(PXPaginatorErrorPageOutOfRange, "no page " + std::to_string(page));
    auto manager = manager_.lock();
    if (!manager) return refuse(PXPaginatorErrorPageOutOfRange, "the object manager is gone");
    NSErrorPtr error;
    auto request = manager->requestWithMethod("GET", pathForPage(page), parameters_, &error);
    if (!request) {
        auto self = shared_from_this();
        dispatch_async(dispatch_get_main_queue(), [self, error] {
            if (self->failure_) self->failure_(*self, error);
        });
        return;
    }
    // The paginator owns the operation, so its blocks refer back weakly; an answer that arrives
    // after the paginator is gone is dropped.
    std::weak_ptr<PXPaginator> weak = weak_from_this();
    operation_ = manager->objectRequestOperationWithRequest(
        request, responseDescriptors_,
        [weak, page](const PXObjectRequestOperationPtr& op, const PXMappingResult&) {
            if (auto self = weak.lock()) self->finished(op, page, nullptr);
        },
        [weak, page](const PXObjectRequestOperationPtr& op, const NSErrorPtr& failure) {
            if (auto self = weak.lock()) self->finished(op, page, failure);
        });
    manager->enqueueObjectRequestOperation(operation_);
}

namespace {

// Walks a dotted key path one object at a time: "meta.page" looks up "meta", then "page" inside
// it. A missing key, a negative number or text that does not start with a number gives nullopt,
// while the text "12" counts as 12.
std::optional<size_t> countAt(const nlohmann::json& root, const std::optional<std::string>& keyPath) {
    if (!keyPath) return std::nullopt;
    const nlohmann::json* node = &root;
    size_t start = 0;
    for (;;) {
        const size_t dot = keyPath->find('.', start);
        const std::string key = keyPath->substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object() || !node->contains(key)) return std::nullopt;
        node = &(*node)[key];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (node->is_number_unsigned() || (node->is_number_integer() && node->get<int64_t>() >= 0))
        return node->get<size_t>();
    if (node->is_string()) {
        try {
            const long long value = std::stoll(node->get<std::string>());
            if (value >= 0) return static_cast<size_t>(value);
        } catch (...) {
        }
    }
    return std::nullopt;
}

}  // namespace

void PXPaginator::finished(const PXObjectRequestOperationPtr& operation, size_t page, const NSErrorPtr& error) {
    if (error) {
        if (failure_) failure_(*this, error);
        return;
    }
    const PXMappingResult& result = *operation->mappingResult();
    loaded_ = true;
    // The server's own page number wins over the requested one, so loadNextPage continues from
    // what was really returned.
    currentPage_ = countAt(result.json, mapping_.currentPageKeyPath).value_or(page);
    if (auto per = countAt(result.json, mapping_.perPageKeyPath); per && *per > 0) perPage = *per;
    pageCount_ = countAt(result.json, mapping_.pageCountKeyPath);
    objectCount_ = countAt(result.json, mapping_.objectCountKeyPath);
    // Must follow the perPage update above, since it divides by the size the server reported. It
    // rounds up: 51 objects at 25 per page give (51 + 24) / 25 = 3 pages.
    if (!pageCount_ && objectCount_ && perPage > 0) pageCount_ = (*objectCount_ + perPage - 1) / perPage;
    lastPageObjects_ = result.array.size();
    if (success_) success_(*this, result.array, currentPage_);
}

void PXPaginator::cancel() {
    if (operation_) operation_->cancel();
}
