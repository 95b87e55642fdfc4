// The user record: attributes, masking and its life in the keychain store.
#include "UserTestSupport.h"

namespace {

using nlohmann::json;
using usertest::AccountTest;

using UserRecordTest = AccountTest;

// Exercises the user record as a JSON dictionary with typed accessors, held by one shared user
// object and written to the keychain store only by persist(). The tests compare three views of it:
// the accessors, the raw dictionary and the stored item, with relaunch() dropping the shared
// objects so that the next read comes from storage. Login state follows from the id and the token
// together. The masking functions are tested on their own and then through the record.
TEST_F(UserRecordTest, RecordIsKeptInTheKeychainStoreAndRestoredAfterARelaunch) {
    auto user = QVUserManager::currentUser();
    EXPECT_EQ(user, QVUserManager::currentUser());
    EXPECT_EQ(user->userDictionary(), json::object());
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());

    user->setUserId("8812");
    user->setToken("tok");
    user->setMobile("13812345678");
    user->setVerifyStatus(2);
    user->setUserTag(0);
    user->setIdType(0);
    user->setAvatarUrl("https://cdn.example/a.png");
    // Setting nullopt removes the key, whereas the empty cookie below is kept as a value; the
    // expected dictionary therefore has "cookie" but no "avatarUrl".
    user->setAvatarUrl(std::nullopt);
    user->setCookie("");
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    // Setters alone never reach the keychain store.
    EXPECT_FALSE(JQKeychainManager::sharedInstance()->getObjectForKey(kUserInfoKey));

    user->persist();
    EXPECT_TRUE(JQKeychainManager::sharedInstance()->canSync());
    const json expected = {{"userId", "8812"},  {"token", "tok"}, {"mobile", "13812345678"},
                           {"verifyStatus", 2}, {"userTag", 0},   {"idType", 0},
                           {"cookie", ""}};
    EXPECT_EQ(storedRecord(), expected);

    // A restart reads the record back from the keychain item.
    relaunch();
    auto restored = QVUserManager::currentUser();
    // The old pointer is still held here, which shows that the relaunch produced a new object
    // instead of refilling the old one.
    EXPECT_NE(restored, user);
    EXPECT_EQ(restored->userDictionary(), expected);
    EXPECT_EQ(restored->userId(), "8812");
    EXPECT_EQ(restored->verifyStatus(), 2);
    EXPECT_EQ(restored->userTag(), 0);
    EXPECT_EQ(restored->cookie(), "");
    EXPECT_FALSE(restored->avatarUrl());
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());

    // Changes after the last persist are lost at the next restart.
    restored->setUserName("unsaved");
    relaunch();
    EXPECT_FALSE(QVUserManager::currentUser()->userName());
}

TEST_F(UserRecordTest, AttributesReadTheDictionaryByName) {
    auto user = QVUserManager::currentUser();
    // The types are mixed on purpose. A numeric string is read as a number ("3" gives 3), but a
    // number is not turned into a string (5 gives no userName).
    user->setUserDictionary({{"userId", "1"}, {"userTag", 7}, {"verifyStatus", "3"}, {"userName", 5}});
    EXPECT_EQ(user->userId(), "1");
    EXPECT_EQ(user->userTag(), 7);
    EXPECT_EQ(user->verifyStatus(), 3);
    EXPECT_FALSE(user->userName());  // not a string
    // An absent integer reads as 0, just like a stored 0; only the dictionary itself tells the two
    // apart.
    EXPECT_EQ(user->idType(), 0);    // absent
    EXPECT_EQ(user->objectForKeyedSubscript("userTag"), 7);
    EXPECT_TRUE(user->objectForKeyedSubscript("missing").is_null());
    user->setObject(std::nullopt, "userTag");
    EXPECT_FALSE(user->userDictionary().contains("userTag"));
    // A value that is not an object is replaced by an empty record, so the accessors always have a
    // dictionary to read.
    user->setUserDictionary(json::array({1}));
    EXPECT_EQ(user->userDictionary(), json::object());

    // A record with an id and an empty token is logged out.
    user->setUserId("8812");
    user->setToken("");
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    user->setToken("t");
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    user->setUserId(std::nullopt);
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
}

TEST_F(UserRecordTest, AStoredRecordThatIsNotAnObjectReadsAsLoggedOut) {
    // The item is written directly here, without the user's persist(), so syncing is switched on
    // by hand first.
    JQKeychainManager::sharedInstance()->setCanSynchrnized();
    JQKeychainManager::sharedInstance()->updateObject(json("garbage"), kUserInfoKey);
    relaunch();
    EXPECT_EQ(QVUserManager::currentUser()->userDictionary(), json::object());
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
}

// An 11-character mobile keeps its first 3 and last 4 characters, and an 18-character id its first
// 4 and last 3: 13812345678 becomes 138****5678. Text that already holds the asterisks comes back
// unchanged, even at another length such as "12**". Other lengths and nil give an empty string, so
// an unexpected value is never shown in full.
TEST(UserMaskingTest, MasksKeepLengthAndHideTheMiddle) {
    struct Case {
        std::optional<std::string> mobile, mobileMasked, idCode, idMasked;
    };
    const Case cases[] = {
        {"13812345678", "138****5678", "110101199003071234", "1101***********234"},
        {"138****5678", "138****5678", "1101***********234", "1101***********234"},  // already masked
        {"1381234567", "", "11010119900307123", ""},                                 // 10 and 17 characters
        {"138123456789", "", "1101011990030712345", ""},
        {std::nullopt, "", std::nullopt, ""},
        {"12**", "12**", "x**y", "x**y"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mobile.value_or("(nil)") + " / " + c.idCode.value_or("(nil)"));
        EXPECT_EQ(QVUser::maskMobile(c.mobile), c.mobileMasked);
        EXPECT_EQ(QVUser::maskIDCode(c.idCode), c.idMasked);
    }
    // Lengths count characters, not bytes.
    EXPECT_EQ(QVUser::maskMobile("一二三四五六七八九十壹"), "一二三****八九十壹");
}

TEST_F(UserRecordTest, MaskedAttributesFollowTheRecord) {
    auto user = QVUserManager::currentUser();
    user->setMobile("13812345678");
    user->setIdCode("11010119900307123X");
    EXPECT_EQ(user->mobileMasking(), "138****5678");
    EXPECT_EQ(user->idCodeMasking(), "1101***********23X");
    // The mask is worked out from the current record, so clearing the number leaves no old mask
    // behind.
    user->setMobile(std::nullopt);
    EXPECT_EQ(user->mobileMasking(), "");
}

TEST_F(UserRecordTest, TheRecordIsSafeToUseFromManyThreads) {
    auto user = QVUserManager::currentUser();
    auto group = dispatch_group_create();
    for (int t = 0; t < 8; ++t) {
        dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [user, t] {
            for (int i = 0; i < 200; ++i) {
                user->setUserTag(t * 1000 + i);
                user->setMobile(std::to_string(13800000000LL + i));
                (void)user->mobileMasking();
                (void)user->userDictionary();
                // Persists at i = 0, 50, 100 and 150 in each of the 8 blocks, so 32 writes overlap
                // with the setters and readers.
                if (i % 50 == 0) user->persist();
            }
        });
    }
    // 0 means that all blocks finished within the timeout; a deadlock would show up here instead
    // of hanging the test.
    EXPECT_EQ(dispatch_group_wait(group, 30), 0);
    // The last tag and mobile depend on scheduling, so only the two keys the blocks write are
    // counted.
    EXPECT_EQ(user->userDictionary().size(), 2u);
}

}  // namespace
