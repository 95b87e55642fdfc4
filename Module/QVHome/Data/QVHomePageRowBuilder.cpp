/*
 * Walks the feed's cards in order and appends their row models to one flat list. Each row is
 * parsed again from its card's JSON by the row template, then stamped with the cell type that
 * picks its cell and the media index that tells apart rows of the same card. Where a card has a
 * row per media, the title model is parsed first and its media list sets how many rows follow.
 */
#include "QVHome/Data/QVHomePageRowBuilder.h"

#include "JQFoundation/JQJSONField.h"
#include "QVHome/Data/QVHomePageProductModel.h"

namespace {

// T must offer modelWithJSON and the two local fields. They are written after parsing, so the
// values given here win over anything the parse has put there.
template <class T>
std::shared_ptr<T> row(const nlohmann::json& card, uint64_t cellType, uint64_t mediaIndex = 0) {
    auto model = T::modelWithJSON(card);
    model->localCellType = cellType;
    model->localMediaIndex = mediaIndex;
    return model;
}

}  // namespace

std::vector<QVHomePageRowModelPtr> QVHomePageBuildRows(const std::shared_ptr<QVHomePageResourceModel>& feed) {
    std::vector<QVHomePageRowModelPtr> rows;
    bool hasTitleCard = false;
    if (feed) {
        for (const nlohmann::json& card : feed->cards) {
            // An entry that is not an object leaves hasTitleCard alone, so it does not use up the
            // first-title slot.
            if (!card.is_object()) continue;
            switch (jqfield::integer(card, "id")) {
            case 101:
                rows.push_back(row<QVHomePageCardModel>(card, QVHomeCellTypeTopBanner));
                break;
            case 102:
            case 103: {
                // Kinds 102 and 103 share one flag: cards 103, 102 give a first-two-title row,
                // then a plain one. A 104 card neither reads nor sets it, so a 102 after a 104
                // still gets the first-two-title row.
                auto title = row<QVHomePageCardModel>(
                    card, hasTitleCard ? QVHomeCellTypeTwoTitles : QVHomeCellTypeFirstTwoTitles);
                hasTitleCard = true;
                // Read before the move below empties the pointer. Three media give the title, a
                // picture with index 0 and other pictures with indexes 1 and 2; no media gives the
                // title alone.
                const size_t count = title->mediaUrls.size();
                rows.push_back(std::move(title));
                for (size_t i = 0; i < count; ++i)
                    rows.push_back(row<QVHomePageCardModel>(
                        card, i == 0 ? QVHomeCellTypePicture : QVHomeCellTypeOtherPicture, i));
                break;
            }
            case 104:
                rows.push_back(row<QVHomePageCardModel>(card, QVHomeCellTypeTwoTitles));
                rows.push_back(row<QVHomePageCardModel>(card, QVHomeCellTypeDotBanner));
                break;
            case 105:
                rows.push_back(row<QVHomePageCardModel>(card, QVHomeCellTypeOneTitle));
                // Added without looking at the media count, so index 0 may lie past the end of an
                // empty list; readers of mediaUrls must check it.
                rows.push_back(row<QVHomePageCardModel>(card, QVHomeCellTypePicture, 0));
                break;
            case 106: {
                auto title = row<QVHomePageProductModel>(card, QVHomeCellTypeNoneBottomGapOneTitle);
                const size_t count = title->mediaUrls.size();
                rows.push_back(std::move(title));
                for (size_t i = 0; i < count; ++i)
                    rows.push_back(row<QVHomePageProductModel>(card, QVHomeCellTypeProduct, i));
                break;
            }
            default:
                break;
            }
        }
    }
    auto tail = std::make_shared<QVHomePageCardModel>();
    tail->localCellType = QVHomeCellTypeTailPicture;
    if (feed) tail->localLogoUrl = feed->logoUrl;
    rows.push_back(std::move(tail));
    return rows;
}
