/*
 * Exercises the bookkeeping around key-value observation. A registration through lw_addObserver
 * leaves one record in the target's LWObserverInfosManager and one in the observer's
 * LWTargetInfosManager, and removing it or destroying either object has to clear both sides. Model
 * is the observed object and Watcher collects the change messages it receives. The fixture diverts
 * log lines into console, so tests can compare warnings or show that there were none. Results are
 * read from observerCount on the target, the infos of the two managers and the captured log.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSLog.h"
#include "LWCommonUtility/NSObject+LWKVO.h"
#include "Foundation/NSString.h"

namespace {

// An object with one observable property.
class Model : public NSObject {
    OBJC_CLASS(KVTestModel, NSObject)
public:
    // The old value is copied before the field is overwritten, because the notification needs both
    // and is sent after the store. Setting an equal name still notifies, since nothing compares
    // the two.
    void setName(const std::string& name) {
        const std::string old = name_;
        name_ = name;
        didChangeValueForKey("name", old, name);
    }

private:
    std::string name_;
};

// An observer that answers the change message and keeps what it got.
class Watcher : public NSObject {
    OBJC_CLASS(KVTestWatcher, NSObject)
public:
    // Holds one received message. An empty std::any means that the change carried no such value;
    // object and context are kept as plain pointers for comparison and own nothing.
    struct Call {
        std::string keyPath;
        NSObject* object;
        std::any oldValue, newValue;
        void* context;
    };
    std::vector<Call> calls;
};

OBJC_REGISTER(Watcher, [](objc::Class* cls) {
    // The handler receives its receiver as a plain NSObject*, so the cast below relies on being
    // registered on Watcher and run for Watcher instances.
    cls->addInstanceMethod(kLWObserveValueSelector,
                           objc::IMP::of<LWObserveValueSignature>([](NSObject* self, const std::string& keyPath,
                                                                     NSObject* object,
                                                                     const objc::KeyValueChange& change,
                                                                     void* context) {
                               static_cast<Watcher*>(self)->calls.push_back(
                                   {keyPath, object, change.oldValue, change.newValue, context});
                           }));
});

// Gives the address in hexadecimal without a 0x prefix, the form that the unregistered-observer
// warning has between its angle brackets.
std::string addressText(const NSObject* object) {
    return NSStringFormat("%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(object)));
}

class ObservationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures the fixture, and KVSetLogSink hands back the sink it replaces, which
        // is kept for TearDown.
        previous = KVSetLogSink([this](const std::string& line) { console.push_back(line); });
    }
    // Members are destroyed in reverse order, so console goes before watcher and model. Restoring
    // the sink here keeps a late log line from being written to a destroyed vector.
    void TearDown() override { KVSetLogSink(previous); }

    std::shared_ptr<Model> model = std::make_shared<Model>();
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
    std::vector<std::string> console;
    KVLogSink previous;
    // Just the addresses matter: they are two distinct context pointers.
    int context = 0, otherContext = 0;
};

TEST_F(ObservationTest, RegisteredObserverGetsTheChangesItAskedFor) {
    lw_addObserver(*model, watcher, "name", NSKeyValueObservingOptionNew, &context);
    EXPECT_EQ(model->observerCount("name"), 1u);
    model->setName("Ann");
    ASSERT_EQ(watcher->calls.size(), 1u);
    const auto& call = watcher->calls[0];
    EXPECT_EQ(call.keyPath, "name");
    EXPECT_EQ(call.object, model.get());
    EXPECT_EQ(call.context, &context);
    // The cast needs the exact stored type; setName passes std::string, and any other type would
    // throw std::bad_any_cast.
    EXPECT_EQ(std::any_cast<std::string>(call.newValue), "Ann");
    EXPECT_FALSE(call.oldValue.has_value());  // not asked for

    lw_removeObserver(*model, watcher, "name", &context);
    EXPECT_EQ(model->observerCount("name"), 0u);
    model->setName("Bob");
    // The size is still 1 from the first setName, so "Bob" was not delivered after the removal.
    EXPECT_EQ(watcher->calls.size(), 1u);
    // Both managers outlive their last record: of() still returns one here, with an empty list.
    EXPECT_TRUE(LWObserverInfosManager::of(*model, false)->infos.empty());
    EXPECT_TRUE(LWTargetInfosManager::of(*watcher, false)->infos.empty());
    EXPECT_TRUE(console.empty());
}

TEST_F(ObservationTest, MissingObserverOrKeyPathRegistersNothing) {
    lw_addObserver(*model, nullptr, "name", 0, nullptr);
    lw_addObserver(*model, watcher, std::nullopt, 0, nullptr);
    // A null observer and an absent key path share one message, so two refused calls give two
    // equal lines.
    EXPECT_EQ(console, (std::vector<std::string>{"Observer or keyPath can not be nil",
                                                 "Observer or keyPath can not be nil"}));
    EXPECT_EQ(model->observerCount("name"), 0u);
    // Null shows that the refusal came before any manager was made for the model, and that asking
    // with false does not create one.
    EXPECT_EQ(LWObserverInfosManager::of(*model, false), nullptr);
}

TEST_F(ObservationTest, UnknownObservationsAreReportedAndLeftAlone) {
    // Without books on either side nothing at all happens.
    lw_removeObserver(*model, watcher, "name", &context);
    EXPECT_TRUE(console.empty());

    lw_addObserver(*model, watcher, "name", 0, &context);
    const std::string warning = "Warning: Observer is not register for the keyPath of target<" + addressText(model.get()) + ">";
    // One registration exists, for "name" with context. This call differs from it in the context
    // and the next in the key path, so each logs the warning and removes nothing.
    lw_removeObserver(*model, watcher, "name", &otherContext);
    lw_removeObserver(*model, watcher, "title", &context);
    EXPECT_EQ(console, (std::vector<std::string>{warning, warning}));
    EXPECT_EQ(model->observerCount("name"), 1u);

    // Another object's books refuse this target.
    auto other = std::make_shared<Model>();
    // These books belong to model, so passing other as the target fails for both adding and
    // removing, whatever the remaining arguments are.
    auto books = LWObserverInfosManager::of(*model, false);
    console.clear();
    EXPECT_FALSE(books->addInformationWithObserver(watcher.get(), other.get(), "name", 0, nullptr));
    EXPECT_FALSE(books->removeInformationWithObserver(watcher.get(), other.get(), "name", nullptr));
    EXPECT_EQ(console, (std::vector<std::string>{"Parameter target is wrong!", "Parameter target is wrong!"}));
}

TEST_F(ObservationTest, RegisteringTwiceKeepsTwoPairsOfRecords) {
    lw_addObserver(*model, watcher, "name", 0, &context);
    // lw_addObserver does not reject an equal registration; a second pair of records is added, and
    // one removal takes away just one pair.
    lw_addObserver(*model, watcher, "name", 0, &context);
    EXPECT_EQ(model->observerCount("name"), 2u);
    EXPECT_EQ(LWObserverInfosManager::of(*model, false)->infos.size(), 2u);
    lw_removeObserver(*model, watcher, "name", &context);
    EXPECT_EQ(model->observerCount("name"), 1u);
    EXPECT_EQ(LWTargetInfosManager::of(*watcher, false)->infos.size(), 1u);

    // The managers' own guarded append refuses an equal record.
    auto books = LWTargetInfosManager::of(*watcher, false);
    auto same = std::make_shared<LWObserverInformation>(watcher.get(), model.get(), "name", 0, &context);
    EXPECT_FALSE(books->canAddNewInformation(same));
    EXPECT_EQ(console.back(), "Warning: Already has a same observe Information, you cannot register again");
    // Options count in this comparison: with 1 instead of 0 the record is no longer equal to the
    // stored one and may be added.
    auto different = std::make_shared<LWObserverInformation>(watcher.get(), model.get(), "name", 1, &context);
    EXPECT_TRUE(books->canAddNewInformation(different));
}

TEST_F(ObservationTest, DestroyingTheObserverUnregistersIt) {
    auto second = std::make_shared<Watcher>();
    lw_addObserver(*model, watcher, "name", NSKeyValueObservingOptionNew, &context);
    lw_addObserver(*model, second, "name", NSKeyValueObservingOptionNew, &context);
    EXPECT_EQ(model->observerCount("name"), 2u);

    // This drops the last strong reference, which shows that registering does not keep the
    // observer alive. The count falls from 2 to 1 without a call to lw_removeObserver.
    watcher.reset();
    EXPECT_EQ(model->observerCount("name"), 1u);
    ASSERT_EQ(LWObserverInfosManager::of(*model, false)->infos.size(), 1u);
    EXPECT_EQ(LWObserverInfosManager::of(*model, false)->infos[0]->observer, second.get());
    model->setName("still delivered");
    EXPECT_EQ(second->calls.size(), 1u);
    EXPECT_TRUE(console.empty());
}

TEST_F(ObservationTest, DestroyingTheTargetClearsTheObserversBooks) {
    auto other = std::make_shared<Model>();
    lw_addObserver(*model, watcher, "name", 0, &context);
    lw_addObserver(*other, watcher, "name", 0, &context);
    // Destroying the target removes its record from the observer's books, leaving the one for
    // other, and logs nothing.
    model.reset();
    auto books = LWTargetInfosManager::of(*watcher, false);
    ASSERT_EQ(books->infos.size(), 1u);
    EXPECT_EQ(books->infos[0]->target, other.get());
    other.reset();
    EXPECT_TRUE(books->infos.empty());
    EXPECT_TRUE(console.empty());
}

TEST_F(ObservationTest, AnObjectObservingItselfGoesAwayCleanly) {
    auto self = std::make_shared<Watcher>();
    // The same object is target and observer, so its destruction has to clean up both sets of
    // books at once.
    lw_addObserver(*self, self, "name", 0, nullptr);
    EXPECT_EQ(self->observerCount("name"), 1u);
    self.reset();  // no crash, nothing reported
    EXPECT_TRUE(console.empty());
}

TEST(ObserverInformationTest, Equality) {
    NSObject a, b;
    int c1 = 0;
    LWObserverInformation one(&a, &b, "k", 1, &c1);
    LWObserverInformation same(&a, &b, "k", 1, &c1);
    // Differs from one in the options alone (3 against 1), which separates isEqual from
    // isEqualWithoutOptions; a different context defeats both.
    LWObserverInformation otherOptions(&a, &b, "k", 3, &c1);
    LWObserverInformation otherContext(&a, &b, "k", 1, nullptr);
    EXPECT_TRUE(one.isEqual(&same));
    EXPECT_FALSE(one.isEqual(&otherOptions));
    EXPECT_TRUE(one.isEqualWithoutOptions(otherOptions));
    EXPECT_FALSE(one.isEqualWithoutOptions(otherContext));
    // An NSObject that is not an observation record compares unequal instead of being misread as
    // one.
    EXPECT_FALSE(one.isEqual(&a));
    EXPECT_TRUE(one.isEqual(&one));
}

}  // namespace
