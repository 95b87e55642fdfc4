// The row models of the home feed's picture cards (kinds 101 to 105 and the
// tail row) and their media entries.
//
// The feed keeps its cards as raw JSON objects; every table row is a model
// of its own made from the whole card, so a row carries the card's title,
// subtitles and all media plus its own app-side fields (row type, the media
// it shows, its exposure flag). QVHomePageRowModel is the part every row
// model shares, so the screen's row list and the cells can hold rows of
// either kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

// Row types: which cell shows a row.
enum QVHomeCellType : uint64_t {
    QVHomeCellTypeTopBanner = 0,
    QVHomeCellTypeFirstTwoTitles = 1,
    QVHomeCellTypeTwoTitles = 2,
    QVHomeCellTypeOneTitle = 3,
    QVHomeCellTypeNoneBottomGapOneTitle = 4,
    QVHomeCellTypePicture = 5,
    QVHomeCellTypeOtherPicture = 6,
    QVHomeCellTypeDotBanner = 7,
    QVHomeCellTypeTailPicture = 8,
    QVHomeCellTypeProduct = 9,
};

class QVHomePageRowModel : public NSObject {
    OBJC_CLASS(QVHomePageRowModel, NSObject)
public:
    // App-side: the row type (QVHomeCellType) and the position in the
    // card's media of what this row shows.
    uint64_t localCellType = 0;
    uint64_t localMediaIndex = 0;
};
using QVHomePageRowModelPtr = std::shared_ptr<QVHomePageRowModel>;

class QVHomePageMediaModel : public NSObject {
    OBJC_CLASS(QVHomePageMediaModel, NSObject)
public:
    double aspectRatio = 0;  // width ÷ height
    std::string pictureUrl;
    std::string jumpUrl;
    std::string text;
    std::string subTitle;
    std::string title;
    int64_t type = 0;
    std::string videoUrl;
    std::string localImageName;
    // App-side: the banner exposure of this media has been recorded.
    bool isExposure = false;

    // The picture's height at this width. A ratio that is missing, zero,
    // negative or not finite gives 0 (the picture takes no room) rather
    // than an infinite or undefined height; so does a width that is not
    // finite or not positive.
    double heightWithWidth(double width) const;

    // nullptr when the value is not a JSON object.
    static std::shared_ptr<QVHomePageMediaModel> modelWithJSON(const nlohmann::json& object);
};
using QVHomePageMediaModelPtr = std::shared_ptr<QVHomePageMediaModel>;

class QVHomePageCardModel : public QVHomePageRowModel {
    OBJC_CLASS(QVHomePageCardModel, QVHomePageRowModel)
public:
    std::vector<QVHomePageMediaModelPtr> mediaUrls;
    std::vector<std::string> subTitles;
    std::string subtitleColor;  // "RRGGBB"
    std::string tipTitle;
    std::string tipUrl;
    std::string title;
    uint64_t id = 0;  // card kind, 101 to 106
    // App-side.
    std::string localLogoUrl;
    bool isExposure = false;

    // nullptr when the value is not a JSON object. Elements of "mediaUrls"
    // and "subTitles" of another kind are skipped.
    static std::shared_ptr<QVHomePageCardModel> modelWithJSON(const nlohmann::json& object);
};
using QVHomePageCardModelPtr = std::shared_ptr<QVHomePageCardModel>;
