// Mapping of the home feed's models from server JSON, the tolerant way the
// app's mapper does it: a missing field or one of the wrong kind reads as
// unset, a number may come as its text, and nothing raises.
#include <cmath>
#include <fstream>
#include <iterator>

#include "Foundation/NSBundle.h"
#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/NSString+JQUtil.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "QVHome/Data/QVHomePageCardModel.h"
#include "QVHome/Data/QVHomePageProductModel.h"
#include "QVHome/Data/QVHomePageResourceModel.h"
#include "QVHome/Data/QVHomePopModel.h"

OBJC_REGISTER(QVHomePageRowModel);
OBJC_REGISTER(QVHomePageMediaModel);
OBJC_REGISTER(QVHomePageCardModel);
OBJC_REGISTER(QVHomePageOneProductModel);
OBJC_REGISTER(QVHomePageOuterProductModel);
OBJC_REGISTER(QVHomePageProductModel);
OBJC_REGISTER(QVHomePageDoodleModel);
OBJC_REGISTER(QVHomeSearchModel);
OBJC_REGISTER(QVHomeMessageModel);
OBJC_REGISTER(QVHomePageResourceModel);
OBJC_REGISTER(QVHomePopModel);

namespace {

using jqfield::boolean;
using jqfield::integer;
using jqfield::real;
using jqfield::textOrNumber;

// Returns a reference into o, or to a shared null value when the field is missing or not an
// object. Passing that null to a modelWithJSON gives nullptr, which is how absent sub-objects
// become null pointers. The reference must not be used after o is gone.
const nlohmann::json& objectField(const nlohmann::json& o, const char* key) {
    static const nlohmann::json none;
    const nlohmann::json* value = jqfield::member(o, key);
    return value && value->is_object() ? *value : none;
}

// The elements of an array field that map to a model; others are skipped.
template <class T>
std::vector<std::shared_ptr<T>> models(const nlohmann::json& o, const char* key) {
    // Skipped elements leave no hole: in a list of object, number, object the third element lands
    // at index 1. Indexes into the result therefore need not match the positions in the JSON, and
    // the result holds no null pointers.
    std::vector<std::shared_ptr<T>> out;
    if (const nlohmann::json* list = jqfield::array(o, key))
        for (const auto& element : *list)
            if (auto model = T::modelWithJSON(element)) out.push_back(std::move(model));
    return out;
}

// Unlike textOrNumber, this does not turn numbers into text: ["a", 5, "b"] gives "a" and "b".
std::vector<std::string> strings(const nlohmann::json& o, const char* key) {
    std::vector<std::string> out;
    if (const nlohmann::json* list = jqfield::array(o, key))
        for (const auto& element : *list)
            if (element.is_string()) out.push_back(element.get<std::string>());
    return out;
}

// The card kind: the integer value of whatever "id" holds; a negative
// value is no kind.
uint64_t unsignedInteger(const nlohmann::json& o, const char* key) {
    const int64_t value = integer(o, key);
    // Without the check a value of -1 would wrap to the largest uint64_t instead of reading as 0.
    return value < 0 ? 0 : static_cast<uint64_t>(value);
}

}  // namespace

double QVHomePageMediaModel::heightWithWidth(double width) const {
    // The comparisons are written as !(x > 0) so that NaN, for which every comparison is false, is
    // rejected along with zero and negative values.
    if (!(aspectRatio > 0) || !std::isfinite(aspectRatio) || !(width > 0) || !std::isfinite(width)) return 0;
    const double height = width / aspectRatio;
    // Two finite inputs can still overflow: 375 / 1e-308 is infinite and gives 0. An ordinary case
    // is 375 / 1.875 = 200.
    return std::isfinite(height) ? height : 0;
}

// isExposure is not read from the JSON, so a freshly mapped media counts as not yet recorded, even
// if the same picture was recorded from an earlier feed.
std::shared_ptr<QVHomePageMediaModel> QVHomePageMediaModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomePageMediaModel>();
    m->aspectRatio = real(o, "aspectRatio");
    m->pictureUrl = textOrNumber(o, "pictureUrl");
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    m->text = textOrNumber(o, "text");
    m->subTitle = textOrNumber(o, "subTitle");
    m->title = textOrNumber(o, "title");
    m->type = integer(o, "type");
    m->videoUrl = textOrNumber(o, "videoUrl");
    m->localImageName = textOrNumber(o, "localImageName");
    return m;
}

// Only server fields are filled here. localCellType, localMediaIndex, localLogoUrl and isExposure
// keep their defaults, so a new model has row type 0, the top banner, until the code that builds
// the row sets another.
std::shared_ptr<QVHomePageCardModel> QVHomePageCardModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomePageCardModel>();
    m->mediaUrls = models<QVHomePageMediaModel>(o, "mediaUrls");
    m->subTitles = strings(o, "subTitles");
    m->subtitleColor = textOrNumber(o, "subtitleColor");
    m->tipTitle = textOrNumber(o, "tipTitle");
    m->tipUrl = textOrNumber(o, "tipUrl");
    m->title = textOrNumber(o, "title");
    m->id = unsignedInteger(o, "id");
    return m;
}

// An object with no known field still gives a model, with every field unset; only a value that is
// not an object gives nullptr.
std::shared_ptr<QVHomePageOneProductModel> QVHomePageOneProductModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomePageOneProductModel>();
    m->categoryId = textOrNumber(o, "categoryId");
    m->categoryName = textOrNumber(o, "categoryName");
    m->itemCode = textOrNumber(o, "itemCode");
    m->itemName = textOrNumber(o, "itemName");
    m->outPrice = integer(o, "outPrice");
    m->pictureUrl = textOrNumber(o, "pictureUrl");
    m->priceStringWithYuan = textOrNumber(o, "priceStringWithYuan");
    m->unitId = textOrNumber(o, "unitId");
    m->unitName = textOrNumber(o, "unitName");
    return m;
}

std::shared_ptr<QVHomePageOuterProductModel> QVHomePageOuterProductModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomePageOuterProductModel>();
    m->aspectRatio = real(o, "aspectRatio");
    m->desc = textOrNumber(o, "desc");
    // An entry whose "item" is missing or of another kind is still made and keeps its place in the
    // card, so readers must check item before using it.
    m->item = QVHomePageOneProductModel::modelWithJSON(objectField(o, "item"));
    m->jumpType = integer(o, "jumpType");
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    m->pictureUrl = textOrNumber(o, "pictureUrl");
    return m;
}

std::shared_ptr<QVHomePageProductModel> QVHomePageProductModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomePageProductModel>();
    m->mediaUrls = models<QVHomePageOuterProductModel>(o, "mediaUrls");
    m->subTitles = strings(o, "subTitles");
    m->tipTitle = textOrNumber(o, "tipTitle");
    m->tipUrl = textOrNumber(o, "tipUrl");
    m->title = textOrNumber(o, "title");
    // Taken from "type", whereas a picture card takes its kind from "id".
    m->type = unsignedInteger(o, "type");
    return m;
}

std::shared_ptr<QVHomePageDoodleModel> QVHomePageDoodleModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomePageDoodleModel>();
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    m->pictureUrl = textOrNumber(o, "pictureUrl");
    return m;
}

std::shared_ptr<QVHomeSearchModel> QVHomeSearchModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomeSearchModel>();
    m->display = boolean(o, "display");
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    // The array is copied as it stands, without checking the kind of its elements. Otherwise the
    // default empty array stays, so keywords is an array in either case and its readers check only
    // the elements.
    if (const nlohmann::json* keywords = jqfield::array(o, "keywords")) m->keywords = *keywords;
    return m;
}

std::shared_ptr<QVHomeMessageModel> QVHomeMessageModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomeMessageModel>();
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    // Kept signed and not clamped, unlike the card kind, so a negative count from the server
    // reaches the reader.
    m->unReadCount = integer(o, "unReadCount");
    return m;
}

std::shared_ptr<QVHomePopModel> QVHomePopModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomePopModel>();
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    m->pictureUrl = textOrNumber(o, "pictureUrl");
    return m;
}

// Cards are only filtered here, not mapped; each row later makes its own model from the raw
// object, so rows of one card share no state.
std::shared_ptr<QVHomePageResourceModel> QVHomePageResourceModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVHomePageResourceModel>();
    if (const nlohmann::json* cards = jqfield::array(o, "cards"))
        for (const auto& card : *cards)
            if (card.is_object()) m->cards.push_back(card);
    // An empty object differs from a missing one: "doodle": {} gives a model with empty texts,
    // while no "doodle" gives nullptr. The same holds for search and message.
    m->doodle = QVHomePageDoodleModel::modelWithJSON(objectField(o, "doodle"));
    m->logoUrl = textOrNumber(o, "logoUrl");
    m->search = QVHomeSearchModel::modelWithJSON(objectField(o, "search"));
    m->message = QVHomeMessageModel::modelWithJSON(objectField(o, "message"));
    return m;
}

// Reads and parses the file anew on each call and keeps nothing, so each caller gets a model of
// its own.
std::shared_ptr<QVHomePageResourceModel> QVHomePageResourceModel::localData() {
    auto bundle = NSBundle_jq_bundleNamed(kQVHomeBundleName);
    if (!bundle) return nullptr;
    auto path = bundle->pathForResource(kQVHomeLocalFeedName, "json");
    if (!path) return nullptr;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return nullptr;
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto object = json2Dic(text);
    // Goes through the same mapping as a server feed, so the built-in file follows the same rules
    // for missing and mistyped fields.
    return object ? modelWithJSON(*object) : nullptr;
}
