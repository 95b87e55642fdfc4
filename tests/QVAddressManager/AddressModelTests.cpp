// The address record (character rule, JSON form, tolerant reading) and its
// three requests against the local server.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "AddressTestSupport.h"
#include "Foundation/NSString.h"
#include "QVAddressManager/Model/QVAddressModel.h"
#include "QVAddressManager/Model/QVAddressRequests.h"
#include "QVNetworking/QVServerCodes.h"

namespace {

using addresstest::AddressTest;

// Checks the address record by itself, then drives the save, list and delete requests against the
// local server. Requests answer through callbacks, so a helper starts one, runs the loop until
// either callback marks it done, and returns what the callbacks noted. The fixture supplies the
// waiting and builds save requests from a filled record. The tests that send requests build up the
// member's book step by step, so the order of sends within a test matters.
struct Outcome {
    bool done = false;
    bool ok = false;
    long code = 0;
    std::string message;
    std::shared_ptr<QVAddressListModel> list;
};

// The wait is passed in because waitFor is a protected member of the fixture, which a free
// function can't call. send makes the lambda inside the class, where the call is allowed.
template <class Request>
Outcome run(AddressTest& test, const std::shared_ptr<Request>& request, const std::function<bool(const std::function<bool()>&)>& wait) {
    // Both callbacks hold a share of the outcome, so an answer that comes after this function has
    // returned still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    request->startWithSuccess(
        [outcome](const auto&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            outcome->done = outcome->ok = true;
            outcome->list = QVDataObject<QVAddressListModel>(data);
        },
        [outcome](const auto&, const NSErrorPtr& error) {
            // ok stays false here, and a failure without an error object leaves code 0 and an
            // empty message.
            outcome->done = true;
            outcome->code = error ? error->code : 0;
            outcome->message = error ? error->domain : "";
        });
    // The result of the wait is not used. If no answer came, ok is still false, so a test that
    // expects a refusal must check code or message too.
    wait([outcome] { return outcome->done; });
    return *outcome;
}

QVAddressModel address(const std::string& detail) {
    QVAddressModel model;
    model.setAddress(detail);
    return model;
}

class AddressModelTest : public AddressTest {
protected:
    template <class Request>
    Outcome send(const std::shared_ptr<Request>& request) {
        return run(*this, request, [this](const std::function<bool()>& c) { return waitFor(c); });
    }
    // An id of 0 adds an address and any other id edits that one. The city id is the province plus
    // "01", so "13" gives "1301". Only "11" gets the Beijing names; other values, even an empty
    // one, get the Hebei names. townId is left unset on purpose for the checks on absent ids.
    std::shared_ptr<QVAddressSaveRequest> saveRequest(const std::string& name, const std::string& province,
                                                      const std::string& detail, int32_t id = 0, bool dft = false) {
        QVAddressModel model;
        model.shipAddressId = id;
        model.setName(name);
        model.setMobile("13912345678");
        model.provinceId = province;
        model.setProvinceName(province == "11" ? "北京市" : "河北省");
        model.cityId = province + "01";
        model.setCityName(province == "11" ? "北京市" : "石家庄市");
        model.setAddress(detail);
        model.dft = dft;
        auto request = std::make_shared<QVAddressSaveRequest>();
        request->fillFromModel(model, std::string(addresstest::kUserId));
        return request;
    }
};

// The rows pin both ends of the accepted Han range: 0x4E00 and 0x9FA5 pass, while 0x4DFF and
// 0x9FA6, one step outside, fail. Empty text passes this rule; the save request refuses a missing
// address with a message of its own.
TEST(AddressRecordTest, DetailAddressCharacterRule) {
    struct Case {
        // UTF-16 text lets a row hold one exact code unit. U+1F600 becomes the two units 0xD83D
        // and 0xDE00, both above the Han range.
        std::u16string text;
        bool valid;
    } cases[] = {
        {u"5号楼 3-201", true},
        {u"", true},
        {u"Room 12B", true},
        {std::u16string(1, char16_t(0x4E00)) + char16_t(0x9FA5), true},
        {u"幸福路\uFF0C5号", false},   // full-width comma
        {u"街道\u3001门牌号", false},  // ideographic comma
        {u"1号\n2号", false},
        {u"#12", false},
        {std::u16string(1, char16_t(0x4DFF)), false},
        {std::u16string(1, char16_t(0x9FA6)), false},
        {u"\uFF11\uFF12", false},      // full-width digits
        {u"楼\U0001F600", false},      // surrogate halves
    };
    for (const auto& c : cases) EXPECT_EQ(address(NSStringFromUTF16(c.text)).isAddressValid(), c.valid) << NSStringFromUTF16(c.text);
    EXPECT_TRUE(QVAddressModel::validCharacter(u'-'));
    EXPECT_FALSE(QVAddressModel::validCharacter(u'_'));
}

TEST(AddressRecordTest, JSONFormKeepsTextsAndLeavesUnsetIdsOut) {
    QVAddressModel model;
    model.setName("张三");
    model.provinceId = "13";
    const auto json = model.toJSONObject();
    // Numbers, texts and flags that were never set are still written, as 0, "" and false. Only the
    // optional ids drop out.
    EXPECT_EQ(json["shipAddressId"], 0);
    EXPECT_EQ(json["townName"], "");
    EXPECT_EQ(json["mobile"], "");
    // Absence needs contains: json is const, and operator[] on a const object requires the key to
    // exist.
    EXPECT_FALSE(json.contains("townId"));
    EXPECT_FALSE(json.contains("fullAddress"));
    EXPECT_EQ(json["provinceId"], "13");
    EXPECT_EQ(json["dft"], false);
    // The JSON text round-trips.
    auto back = QVAddressModel::modelWithJSON(nlohmann::json::parse(model.toJSONString()));
    ASSERT_TRUE(back);
    // Comparing whole objects also proves that the absent townId does not come back as null or as
    // an empty string.
    EXPECT_EQ(back->toJSONObject(), json);
}

TEST(AddressRecordTest, ServerObjectsWithMissingOrWrongTypedFieldsStillRead) {
    // Each field has a type the server might wrongly send. Ids convert between number and text
    // ("42" to 42, 13 to "13"), and flags accept 1 and "true". A display text of another type
    // counts as unset.
    auto model = QVAddressModel::modelWithJSON(nlohmann::json::parse(R"({
        "shipAddressId": "42", "name": 7, "mobile": null, "provinceId": 13, "cityId": "1301",
        "address": ["x"], "dft": 1, "grey": "true", "selected": {}, "townName": "青园街道"})"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->shipAddressId, 42);
    EXPECT_EQ(model->name(), "");
    // name() gives "" for an unset name as well, so isNameSet is what tells the two apart.
    EXPECT_FALSE(model->isNameSet());
    EXPECT_EQ(model->mobile(), "");
    EXPECT_EQ(model->provinceId, "13");
    EXPECT_EQ(model->address(), "");
    EXPECT_TRUE(model->isDefault());
    EXPECT_TRUE(model->grey);
    EXPECT_FALSE(model->isSelected());
    EXPECT_FALSE(model->townId);
    EXPECT_EQ(model->townName(), "青园街道");

    auto plain = QVAddressModel::modelWithJSON(nlohmann::json::parse(R"({"shipAddressId": 3.9})"));
    // A fraction is cut, not rounded: 3.9 gives 3.
    EXPECT_EQ(plain->shipAddressId, 3);
    EXPECT_FALSE(plain->grey) << "no grey: deliverable";
    EXPECT_FALSE(QVAddressModel::modelWithJSON(nlohmann::json::array()));
    // The literal becomes a JSON string value and is not parsed. A root that is not an object
    // gives no model.
    EXPECT_FALSE(QVAddressModel::modelWithJSON("text"));

    // A list of the wrong type still gives a model, with no elements; only a wrong root gives
    // none.
    EXPECT_TRUE(QVAddressListModel::modelWithJSON(nlohmann::json::parse(R"({"list": "none"})"))->list.empty());
    EXPECT_FALSE(QVAddressListModel::modelWithJSON(nlohmann::json()));
}

TEST_F(AddressModelTest, AMemberAddsEditsListsAndDeletesAddresses) {
    // An empty book is an empty list.
    auto list = std::make_shared<QVAddressListRequest>();
    auto outcome = send(list);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    ASSERT_TRUE(outcome.list);
    EXPECT_TRUE(outcome.list->list.empty());

    ASSERT_TRUE(send(saveRequest("张三", "13", "5号楼 3-201")).ok);
    ASSERT_TRUE(send(saveRequest("李四", "11", "朝阳路 8号", 0, true)).ok);
    // front() is the first save, the one for 张三 with id 0.
    const auto saved = server().requests(KVServerHost::API, kQVAddressSavePath).front().json();
    EXPECT_EQ(saved["shipAddressId"], 0);
    EXPECT_EQ(saved["userId"], addresstest::kUserId);
    EXPECT_EQ(saved["townName"], "") << "texts go as empty strings";
    EXPECT_FALSE(saved.contains("townId"));

    outcome = send(std::make_shared<QVAddressListRequest>());
    ASSERT_EQ(outcome.list->list.size(), 2u);
    // The list holds raw JSON elements, so each one is read into a model before its fields are
    // checked.
    auto first = QVAddressModel::modelWithJSON(outcome.list->list[0]);
    EXPECT_EQ(first->name(), "李四") << "the default comes first";
    EXPECT_TRUE(first->isDefault());
    // The new id is taken from the list because Outcome keeps nothing from a save's answer. The
    // edit and the delete below both need it.
    const int32_t zhangId = QVAddressModel::modelWithJSON(outcome.list->list[1])->shipAddressId;

    // Editing sends the id and replaces that address.
    ASSERT_TRUE(send(saveRequest("张三丰", "13", "6号楼", zhangId)).ok);
    // Still two entries, so the edit did not append. The stored book keeps 张三 at index 0, although
    // the list answer puts the default 李四 ahead.
    EXPECT_EQ(book().size(), 2u);
    EXPECT_EQ(book()[0]["name"], "张三丰");

    auto remove = std::make_shared<QVAddressDeleteRequest>();
    remove->shipAddressId = zhangId;
    ASSERT_TRUE(send(remove).ok);
    EXPECT_EQ(book().size(), 1u);
    // The same request object is sent again. Its id is gone by now, so the server answers with an
    // error whose text is meant for the member.
    outcome = send(remove);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, kQVNetShowMessageCode);
    EXPECT_EQ(outcome.message, "地址不存在");

    // Another member has a book of their own.
    addresstest::logIn("20002", "tok-address-b");
    // This goes through the request because book() reads the book of kToken whoever is logged in.
    outcome = send(std::make_shared<QVAddressListRequest>());
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.list->list.empty());
}

TEST_F(AddressModelTest, TheProvinceGoesOnlyWithTheOrderTypeAndMarksTheOthersGrey) {
    ASSERT_TRUE(send(saveRequest("张三", "13", "5号楼")).ok);
    ASSERT_TRUE(send(saveRequest("李四", "11", "8号")).ok);
    server().clearRequests();

    auto list = std::make_shared<QVAddressListRequest>();
    list->type = 1;
    list->provinceId = "11";
    auto outcome = send(list);
    ASSERT_TRUE(outcome.ok);
    auto request = server().requests(KVServerHost::API, kQVAddressListPath).back();
    EXPECT_EQ(request.params.find("provinceId")->second, "11");
    EXPECT_EQ(request.params.find("type")->second, "1");
    for (const auto& element : outcome.list->list) {
        auto model = QVAddressModel::modelWithJSON(element);
        // With "11" asked for, the address in "13" must be grey and the one in "11" must not.
        EXPECT_EQ(model->grey, model->provinceId != "11") << model->name();
    }

    // Region values are encoded into the query as data, never as syntax.
    list->provinceId = "11&type=9 北京#";
    outcome = send(list);
    request = server().requests(KVServerHost::API, kQVAddressListPath).back();
    EXPECT_EQ(request.params.find("provinceId")->second, "11&type=9 北京#");
    // A bare & would have split the value and produced a second type parameter.
    EXPECT_EQ(request.params.count("type"), 1u);
    // params holds decoded values while query is the raw text, so only the raw text can show that
    // the space and the Han character were encoded.
    EXPECT_EQ(request.query.find(' '), std::string::npos);
    EXPECT_EQ(request.query.find("北"), std::string::npos);
}

TEST_F(AddressModelTest, TheServerRefusesWhatTheEditorRefuses) {
    // Each row breaks one rule and keeps the other fields valid, so the message shows which rule
    // answered. The 101 digits are one over the limit of 100, and id 999 is not in the empty book.
    struct Case {
        std::shared_ptr<QVAddressSaveRequest> request;
        const char* message;
    } cases[] = {
        {saveRequest("", "13", "5号楼"), "请填写收货人姓名"},
        {saveRequest("张三", "", "5号楼"), "请选择省市区县"},
        {saveRequest("张三", "13", ""), "请输入详细地址"},
        {saveRequest("张三", "13", "5号楼#3"), "地址包含非法字符！"},
        {saveRequest("张三", "13", std::string(101, '1')), "详细地址不能超过100个字"},
        {saveRequest("张三", "13", "5号楼", 999), "地址不存在"},
    };
    // saveRequest can only make the province empty, so it is removed here to send the field as
    // absent. The index must follow the row if rows are moved.
    cases[1].request->provinceId = std::nullopt;
    for (auto& c : cases) {
        const auto outcome = send(c.request);
        EXPECT_FALSE(outcome.ok) << c.message;
        EXPECT_EQ(outcome.code, kQVNetShowMessageCode) << c.message;
        EXPECT_EQ(outcome.message, c.message);
    }
    auto shortMobile = saveRequest("张三", "13", "5号楼");
    // Ten digits, one short. saveRequest always fills in a valid number, so it is overwritten
    // afterwards.
    shortMobile->mobile = "1391234567";
    EXPECT_EQ(send(shortMobile).message, "手机号格式有误，请重新输入");
    // No refused save may leave anything behind in the book.
    EXPECT_TRUE(book().empty());
}

}  // namespace
