// The goods lines inside the apply-pay store record and the checkout's whole
// order: the same fields, a numeric status in one and a text status in the
// other, and numbers the server may send out of range.
#include <gtest/gtest.h>

#include <limits>

#include "QVOrderConfirm/QVApplyPayModel.h"
#include "QVOrderConfirm/QVOrderPayBatchModel.h"

namespace {

const nlohmann::json kLine = {{"storeId", "S1"}, {"unitName", "瓶"},       {"showActualPrice", "1499.00"},
                              {"skuId", "K1"},   {"spuId", "P1"},          {"spuName", "酒"},
                              {"skuPicUrl", "u"}, {"specValueList", {"500ml"}}, {"count", 2}};

TEST(CartLineModels, EachRecordMapsItsLinesWithItsOwnStatusType) {
    struct Case {
        const char* record;
        nlohmann::json status;
        int64_t numeric;
        std::string text;
    } cases[] = {
        {"number", 3, 3, ""},
        {"text", "3", 3, "3"},
        {"huge", 1e300, std::numeric_limits<int64_t>::max(), ""},
        {"missing", nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        nlohmann::json line = kLine;
        if (!c.status.is_null()) line["status"] = c.status;
        const nlohmann::json store = {{"storeName", "外滩店"}, {"orderCartItemList", {line, "junk"}}};
        const auto applyStore = QVApplyPayStoreInfoModel::modelWithJSON(store);
        ASSERT_TRUE(applyStore) << c.record;
        ASSERT_EQ(applyStore->orderCartItemList.size(), 1u) << c.record << ": a line that is no object is left out";
        const auto& applyLine = *applyStore->orderCartItemList[0];
        EXPECT_EQ(applyLine.status, c.numeric) << c.record;
        EXPECT_EQ(applyLine.spuName, "酒") << c.record;
        EXPECT_EQ(applyLine.count, 2) << c.record;
        EXPECT_EQ(applyLine.specValueList, nlohmann::json({"500ml"})) << c.record;

        const auto batch = QVOrderPayBatchModel::modelWithJSON({{"orderCartItemList", {line}},
                                                                {"storeList", {store}}});
        ASSERT_TRUE(batch) << c.record;
        ASSERT_EQ(batch->orderCartItemList.size(), 1u) << c.record;
        EXPECT_EQ(batch->orderCartItemList[0]->status, c.text) << c.record;
        EXPECT_EQ(batch->orderCartItemList[0]->skuId, "K1") << c.record;
        ASSERT_EQ(batch->storeList->size(), 1u) << c.record;
        EXPECT_EQ(batch->storeList->front()->orderCartItemList.front()->status, c.numeric) << c.record;
    }
}

// Delivery types arrive as numbers of any kind; one out of range reads as the
// nearest integer instead of overflowing the conversion.
TEST(CartLineModels, DeliveryTypeListsTakeNumbersOfAnyRange) {
    const auto batch = QVOrderPayBatchModel::modelWithJSON(
        {{"composeController", {{"addressList", {1, 2.0, 1e300, -1e300, "3", 18446744073709551615ull}}}}});
    ASSERT_TRUE(batch && batch->composeController);
    EXPECT_EQ(batch->composeController->addressList,
              (std::vector<int64_t>{1, 2, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                                    std::numeric_limits<int64_t>::max()}));
}

}  // namespace
