// The shop lists of a province, from the API host and from the CDN, and of
// a reservation session's item (the "V3" pair).
//
// Path values live in class-wide storage set just before a request is made
// (main thread). The setters take the values as they are; the paths carry
// them as encoded segments (QVShopRequestUtil::pathSegment). The CDN twins
// share their parent's storage and add the local day's start.
#pragma once

#include <cstdint>
#include <string>

#include "QVNetworking/QVBaseRequest.h"
#include "QVShop/QVShopListModel.h"

class QVShopQueryRequest : public QVBaseRequest {
    OBJC_CLASS(QVShopQueryRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override;
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVShopListModel>(); }

    static void setProvinceName(const std::string& provinceName);
    static std::string getProvinceName();  // initially "province"
};

class QVCDNShopQueryRequest : public QVShopQueryRequest {
    OBJC_CLASS(QVCDNShopQueryRequest, QVShopQueryRequest)
public:
    std::optional<std::string> classRequestPath() const override;
    std::string baseURLString() const override;
};

class QVShopQueryV3Request : public QVBaseRequest {
    OBJC_CLASS(QVShopQueryV3Request, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override;
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVShopListModel>(); }

    static void setSessionId(int64_t sessionId);
    static int64_t getSessionId();
    static void setProvinceName(const std::string& provinceName);
    static std::string getProvinceName();
    static void setItemId(const std::string& itemId);
    static std::string getItemId();
};

class QVCDNShopQueryV3Request : public QVShopQueryV3Request {
    OBJC_CLASS(QVCDNShopQueryV3Request, QVShopQueryV3Request)
public:
    std::optional<std::string> classRequestPath() const override;
    std::string baseURLString() const override;
};
