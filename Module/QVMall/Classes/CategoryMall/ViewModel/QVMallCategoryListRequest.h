// The mall's list call in its two forms. QVMallCategoryListCDNRequest reads
// the pre-rendered copy on the CDN host, whose path ends in the start of the
// local day in milliseconds (one cached path per day);
// QVMallCategoryListRequest asks the API host. Both GET
// "…/cloudShop/<pool key>/<size>/<last item code>" and answer a
// QVMallCategoryModel. Only the path carries the fields.
//
// The pool key and the item code may come from a route, so each goes into
// the path as one encoded segment: a key such as "../x" or "a/b" cannot
// reach another path of the host.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryModel.h"
#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVMallCategoryListPath = "xhr/front/mall/item/list/cloudShop";

class QVMallCategoryListBaseRequest : public QVBaseRequest {
    OBJC_CLASS(QVMallCategoryListBaseRequest, QVBaseRequest)
public:
    std::optional<std::string> itemPoolSourceKey;  // unset: "0" in the path
    size_t size = 0;
    std::optional<std::string> lastItemCode;       // unset: "0" in the path
    std::vector<std::string> allItemCodeList;      // never sent

    std::optional<std::string> requestType() const override { return "GET"; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVMallCategoryModel>(); }
    bool needYYModelParams() const override { return false; }

protected:
    // "<key>/<size>/<last item code>", each segment encoded.
    std::string poolSegments() const;
};

class QVMallCategoryListCDNRequest : public QVMallCategoryListBaseRequest {
    OBJC_CLASS(QVMallCategoryListCDNRequest, QVMallCategoryListBaseRequest)
public:
    std::string baseURLString() const override;
    std::optional<std::string> requestPath() const override;
    // The start of the current local day, in milliseconds since 1970.
    static double getTimeInterval();
};

class QVMallCategoryListRequest : public QVMallCategoryListBaseRequest {
    OBJC_CLASS(QVMallCategoryListRequest, QVMallCategoryListBaseRequest)
public:
    std::optional<std::string> requestPath() const override;
};

// One path segment: letters, digits and "-_~" kept, every other byte %XX.
std::string QVMallPathSegment(const std::string& value);
