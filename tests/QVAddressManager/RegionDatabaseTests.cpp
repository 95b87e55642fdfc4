// The region tree: building it from the region file, its sort and letter
// groups, the override table, loading in the background, and broken files.
#include <gtest/gtest.h>

#include <any>
#include <fstream>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "JQAddressPicker/RegionTestSupport.h"
#include "Kits/Bugly/Bugly.h"
#include "QVAddressManager/Database/QVAddressDB.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "UIKit/KVTestDriver.h"

namespace {

using regiontest::RegionBundle;

JQAdressPickerItemList build(const std::string& text) { return QVAddressDB::loadAddressInfo(nlohmann::json::parse(text)); }

JQAdressPickerItemPtr named(const JQAdressPickerItemList& items, const std::string& name) {
    for (const auto& item : items)
        if (item->name() == name) return item;
    return nullptr;
}

std::vector<std::string> names(const JQAdressPickerItemList& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item->name().value_or("(nil)"));
    return out;
}

// Loads the file of the current main bundle and waits for the callback.
std::optional<JQAdressPickerItemList> fetch(bool* called) {
    auto db = std::make_shared<QVAddressDB>();
    *called = false;
    db->fetchWithCallBack([called] { *called = true; });
    RunLoop::main().runUntil([called] { return *called; }, 30);
    return db->addresses();
}

class RegionDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        Bugly::resetForTesting();
    }
};

TEST_F(RegionDatabaseTest, LevelsTakeTheirMembersWhateverTheCodesAreWrittenAs) {
    RegionBundle bundle;
    const auto provinces = build(regiontest::kSmallTree);
    ASSERT_EQ(provinces.size(), 4u);

    // "11" was written as text, 13 as a number: both find their cities.
    const auto beijing = named(provinces, "北京市");
    ASSERT_TRUE(beijing);
    EXPECT_EQ(beijing->code(), "11");
    EXPECT_EQ(beijing->englishName(), "Beijing");
    EXPECT_EQ(beijing->telCode(), "86");
    ASSERT_TRUE(beijing->children());
    EXPECT_EQ(names(*beijing->children()), std::vector<std::string>{"北京市"});
    const auto hebei = named(provinces, "河北省");
    EXPECT_EQ(hebei->englishName(), "Hebei");
    EXPECT_FALSE(hebei->telCode());
    EXPECT_FALSE(named(provinces, "安徽省")->englishName());

    // A district code written as text finds no towns; one with towns keeps them.
    const auto shijiazhuang = named(*hebei->children(), "石家庄市");
    const auto xinhua = named(*shijiazhuang->children(), "新华区");
    ASSERT_TRUE(xinhua->children());
    EXPECT_EQ(xinhua->children()->size(), 2u);
    EXPECT_EQ(xinhua->children()->front()->code(), "130102001");
    EXPECT_FALSE(named(*shijiazhuang->children(), "桥西区")->children()) << "a district without towns has none";

    // A city without districts has an empty list, not a missing one.
    const auto baoding = named(*hebei->children(), "保定市");
    ASSERT_TRUE(baoding->children());
    EXPECT_TRUE(baoding->children()->empty());
    ASSERT_TRUE(baoding->childrenFirstLetters());
    EXPECT_TRUE(baoding->childrenFirstLetters()->empty());
}

TEST_F(RegionDatabaseTest, SiblingsSortByLetterAndMarkTheirGroups) {
    RegionBundle bundle("{}");
    const auto provinces = build(R"({"code": [1, 2, 3, 4, 5], "prov": ["河北", "北京", "安徽", "湖南", "#1区"]})");
    EXPECT_EQ(names(provinces), (std::vector<std::string>{"#1区", "安徽", "北京", "河北", "湖南"}));
    const std::vector<bool> heads{true, true, true, true, false};
    const std::vector<bool> lasts{true, true, true, false, false};
    for (size_t i = 0; i < provinces.size(); ++i) {
        EXPECT_EQ(provinces[i]->isHead(), heads[i]) << i;
        EXPECT_EQ(provinces[i]->isLast(), lasts[i]) << i;
    }

    // The letters of a child level come back in list order, once each.
    const auto tree = build(R"({"code": [9], "prov": ["某省"], "code9": [1, 2, 3], "prov9": ["黄山", "安庆", "合肥"]})");
    EXPECT_EQ(*tree[0]->childrenFirstLetters(), (std::vector<std::string>{"A", "H"}));
}

TEST_F(RegionDatabaseTest, OverrideFragmentsDecideTheLetterBeforeThePinyinInitial) {
    // The table's order decides between two fragments of one name.
    RegionBundle bundle(R"({"蚌埠": ["beng bu"], "安": ["Zan"], "徽": ["Hui"]})");
    struct Case {
        const char* name;
        const char* letter;
    } cases[] = {
        {"安徽省", "Z"},      // first matching fragment in table order
        {"蚌埠市", "b"},      // the reading's first character, case kept
        {"合肥市", "H"},      // no fragment: the pinyin initial
        {"Xining", "X"},
        {"1号区", "#"},
    };
    for (const auto& c : cases) {
        JQAdressPickerItem item;
        item.setName(std::string(c.name));
        EXPECT_EQ(item.firstLetter(), c.letter) << c.name;
    }
    JQAdressPickerItem unnamed;
    unnamed.setName(std::nullopt);
    EXPECT_FALSE(unnamed.firstLetter());
}

TEST_F(RegionDatabaseTest, AMissingOverrideTableFallsBackAndIsTriedAgain) {
    kvtest::TempDir empty("kv-region-empty");
    NSBundle::setMainBundlePath(empty.str());
    JQAdressPickerItem::resetOverrideTableForTesting();
    JQAdressPickerItem before;
    before.setName(std::string("安徽"));
    EXPECT_EQ(before.firstLetter(), "A");
    // Once the table can be read it is used.
    kvtest::writeFile(empty.path() / "JQAddressPicker.bundle/polyphonic_region.json", R"({"安": ["Q"]})");
    JQAdressPickerItem after;
    after.setName(std::string("安徽"));
    EXPECT_EQ(after.firstLetter(), "Q");
    JQAdressPickerItem::resetOverrideTableForTesting();
}

TEST_F(RegionDatabaseTest, MunicipalityTest) {
    EXPECT_TRUE(JQAdressPickerItem::isDirectCityForName(std::string("上海市")));
    EXPECT_TRUE(JQAdressPickerItem::isDirectCityForName(std::string("重庆")));
    EXPECT_TRUE(JQAdressPickerItem::isDirectCityForName("天津"));
    EXPECT_FALSE(JQAdressPickerItem::isDirectCityForName(std::string("河北")));
    EXPECT_FALSE(JQAdressPickerItem::isDirectCityForName(11));
    EXPECT_FALSE(JQAdressPickerItem::isDirectCityForName(std::any()));
}

TEST_F(RegionDatabaseTest, BrokenFilesLeaveNoTreeOrAnEmptyOneAndAlwaysCallBack) {
    RegionBundle bundle;
    bool called = false;

    // No file: nil, reported with the path.
    auto result = fetch(&called);
    EXPECT_TRUE(called);
    EXPECT_FALSE(result);
    auto reports = Bugly::recordedReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].domain, "com.qv.shop");
    EXPECT_EQ(reports[0].code, -1);
    EXPECT_EQ(std::any_cast<std::string>(reports[0].userInfo.at("filePath")), "invalid path");

    // Not JSON: an empty tree (screens then open an empty picker), reported.
    bundle.writeRegionFile("{\"code\": [11,");
    result = fetch(&called);
    EXPECT_TRUE(called);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());
    EXPECT_EQ(Bugly::recordedReports().size(), 2u);

    // A level whose names run short, or a name that is no text: no tree.
    for (const char* broken : {
             R"({"code": [11], "prov": ["北京市"], "code11": [1101, 1102], "prov11": ["北京市"]})",
             R"({"code": [11], "prov": ["北京市"], "code11": [1101], "prov11": [1101]})",
             R"({"code": [11], "prov": ["北京市"], "code11": {"a": 1}})",
         }) {
        bundle.writeRegionFile(broken);
        result = fetch(&called);
        EXPECT_TRUE(called) << broken;
        EXPECT_FALSE(result) << broken;
    }

    // A level missing altogether is only an empty level.
    bundle.writeRegionFile(R"({"code": [11, 12], "prov": ["北京市", "天津市"], "code12": [1201], "prov12": ["天津市"]})");
    result = fetch(&called);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    EXPECT_TRUE(named(*result, "北京市")->children()->empty());
    EXPECT_EQ(named(*result, "天津市")->children()->size(), 1u);
}

// Screens asking while a load is on its way all get its answer from one read;
// once it has answered, asking again reads the file anew.
TEST_F(RegionDatabaseTest, CallersWaitingOnOneLoadShareItsRead) {
    RegionBundle bundle;
    bundle.writeRegionFile(regiontest::kSmallTree);
    int reads = 0;
    const auto file = (bundle.path() / "QVWebResource.bundle" / "address.json").string();
    QVAddressDB::setResourcePathProvider([&reads, file]() -> std::optional<std::string> {
        ++reads;
        return file;
    });
    auto db = std::make_shared<QVAddressDB>();
    int first = 0, second = 0;
    db->fetchWithCallBack([&] { ++first; });
    db->fetchWithCallBack([&] { ++second; });
    db->fetchWithCallBack(nullptr);
    RunLoop::main().runUntil([&] { return first && second; }, 30);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    ASSERT_TRUE(db->addresses());
    EXPECT_EQ(db->addresses()->size(), 4u);

    db->fetchWithCallBack([&] { ++first; });
    RunLoop::main().runUntil([&] { return first == 2; }, 30);
    EXPECT_EQ(reads, 2);
    QVAddressDB::setResourcePathProvider(nullptr);
}

// The file is the offline resource "addressConfig": the built-in copy until
// the store has installed a newer version, which the next load reads.
TEST_F(RegionDatabaseTest, TheNextLoadReadsTheRegionFileTheStoreInstalled) {
    RegionBundle bundle;
    bundle.writeRegionFile(R"({"code": [11], "prov": ["北京市"]})");
    bool called = false;
    auto result = fetch(&called);
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), std::vector<std::string>{"北京市"});

    auto store = QVWebResourceManager::sharedManager();
    const auto installed = std::filesystem::path(QVWebResourceManager::localWebResourcePath()) / "address.json";
    kvtest::writeFile(installed, R"({"code": [11, 12], "prov": ["北京市", "天津市"]})");
    store->updateVerion(2, "addressConfig");
    result = fetch(&called);
    std::filesystem::remove(installed);
    store->updateVerion(0, "addressConfig");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 2u);
}

TEST_F(RegionDatabaseTest, TheShippedFileHoldsEveryProvinceCityAndDistrict) {
    RegionBundle bundle;
    std::ifstream in(regiontest::sourceRoot() / "Resources/address.json");
    const auto file = nlohmann::json::parse(in);
    bundle.writeRegionFile(file.dump());

    bool called = false;
    const auto result = fetch(&called);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), file["code"].size());
    EXPECT_EQ(result->size(), 34u);
    size_t cities = 0, districts = 0, expectedDistricts = 0;
    for (const auto& province : *result) {
        ASSERT_TRUE(province->children()) << *province->name();
        EXPECT_FALSE(province->children()->empty()) << *province->name();
        EXPECT_TRUE(province->englishName()) << *province->name();
        for (const auto& city : *province->children()) {
            ++cities;
            EXPECT_FALSE(city->children()->empty()) << *city->name();
            districts += city->children()->size();
            expectedDistricts += file["codeprov" + *province->code() + "city" + *city->code()].size();
        }
    }
    EXPECT_GT(cities, 300u);
    EXPECT_EQ(districts, expectedDistricts);
    EXPECT_GT(districts, 2500u);
    for (const char* municipality : {"北京市", "天津市", "上海市", "重庆市"}) {
        const auto item = named(*result, municipality);
        ASSERT_TRUE(item) << municipality;
        EXPECT_TRUE(item->isDirectCityForQV());
        EXPECT_EQ(names(*item->children()), std::vector<std::string>{municipality});
    }
    // Letter groups of the top level cover every letter the provinces start with.
    size_t heads = 0;
    for (const auto& province : *result) heads += province->isHead();
    EXPECT_GE(heads, 15u);
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

}  // namespace
