// Pages of a collection loaded one at a time: the path pattern names the
// page with ":currentPage", its size with ":perPage" and the first index
// with ":offset"; each answer's page numbers and counts are read through the
// pagination mapping and its objects through the response descriptors.
//
// Rules: pages count from 1; a page below 1, past the known page count, or
// asked for while one is loading is refused (the failure callback says why,
// nothing is sent); without a page count the next page is allowed while the
// last page came back full.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LWNetworking/Network/PXObjectRequestOperation.h"

class PXObjectManager;

// Where an answer keeps its page numbers (key paths, "meta.page").
struct PXPaginationMapping {
    std::optional<std::string> currentPageKeyPath = "currentPage";
    std::optional<std::string> perPageKeyPath = "perPage";
    std::optional<std::string> pageCountKeyPath = "pageCount";
    std::optional<std::string> objectCountKeyPath = "objectCount";
};

inline constexpr long PXPaginatorErrorPageOutOfRange = -2100;
inline constexpr long PXPaginatorErrorBusy = -2101;

class PXPaginator : public std::enable_shared_from_this<PXPaginator> {
public:
    using Success = std::function<void(PXPaginator&, const std::vector<std::shared_ptr<LWHTTPModel>>& objects,
                                       size_t page)>;
    using Failure = std::function<void(PXPaginator&, const NSErrorPtr& error)>;

    static std::shared_ptr<PXPaginator> create(std::shared_ptr<PXObjectManager> manager, std::string pathPattern,
                                               nlohmann::json parameters, PXPaginationMapping mapping,
                                               std::vector<PXResponseDescriptor> responseDescriptors);

    size_t perPage = 25;
    void setCompletionBlockWithSuccess(Success success, Failure failure);

    void loadPage(size_t page);
    void loadNextPage() { loadPage(currentPage_ + 1); }
    void loadPreviousPage() { loadPage(currentPage_ > 0 ? currentPage_ - 1 : 0); }
    void cancel();

    bool isLoaded() const { return loaded_; }
    bool isLoading() const { return operation_ && !operation_->isFinished(); }
    size_t currentPage() const { return currentPage_; }
    std::optional<size_t> pageCount() const { return pageCount_; }
    std::optional<size_t> objectCount() const { return objectCount_; }
    bool hasNextPage() const;
    bool hasPreviousPage() const { return loaded_ && currentPage_ > 1; }
    // The path of a page: the pattern filled with page, size and offset.
    std::string pathForPage(size_t page) const;
    const PXObjectRequestOperationPtr& objectRequestOperation() const { return operation_; }

private:
    PXPaginator() = default;
    void refuse(long code, const std::string& text);
    void finished(const PXObjectRequestOperationPtr& operation, size_t page, const NSErrorPtr& error);

    std::weak_ptr<PXObjectManager> manager_;
    std::string pathPattern_;
    nlohmann::json parameters_;
    PXPaginationMapping mapping_;
    std::vector<PXResponseDescriptor> responseDescriptors_;
    Success success_;
    Failure failure_;
    PXObjectRequestOperationPtr operation_;
    bool loaded_ = false;
    size_t currentPage_ = 0;
    size_t lastPageObjects_ = 0;
    std::optional<size_t> pageCount_, objectCount_;
};
