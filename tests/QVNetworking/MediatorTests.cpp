// The weak service registry.
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "QVNetworking/QVMediator.h"

namespace {

// Exercises QVMediator, a registry that finds a service by name but holds it weakly, so an entry
// answers only while something else owns the object. Apart from the shared-instance test, each
// case builds its own mediator, so no entry carries over from one case to the next. The tests
// register a bare Service and compare lookups by pointer identity. They end a service's life by
// resetting the shared pointers that own it, and a looked-up id counts as one of those.
class Service : public NSObject {};

TEST(MediatorTest, SharedInstanceIsOne) {
    EXPECT_NE(QVMediator::sharedInstance(), nullptr);
    EXPECT_EQ(QVMediator::sharedInstance(), QVMediator::sharedInstance());
}

TEST(MediatorTest, ReleasedServiceIsNoLongerFound) {
    QVMediator mediator;
    auto service = std::make_shared<Service>();
    mediator.registerService(service, "QVNetServiceProtocol");

    id found = mediator.serviceForProtocol("QVNetServiceProtocol");
    EXPECT_EQ(found, service);
    // The lookup handed out a strong reference. Were it kept, the reset of service below would not
    // destroy the object and the second lookup would still find it.
    found.reset();

    service.reset();  // the registry held it weakly
    EXPECT_EQ(mediator.serviceForProtocol("QVNetServiceProtocol"), nullptr);
}

TEST(MediatorTest, LookedUpServiceStaysAliveWhileTheCallerHoldsIt) {
    QVMediator mediator;
    auto service = std::make_shared<Service>();
    mediator.registerService(service, "QVUserServiceProtocol");
    // Observes the object's lifetime without owning it, so only service and held can keep it
    // alive.
    const std::weak_ptr<NSObject> watch = service;

    id held = mediator.serviceForProtocol("QVUserServiceProtocol");
    service.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(mediator.serviceForProtocol("QVUserServiceProtocol"), held);
    // The last owner lets go. That the object dies here shows that neither the registry nor the
    // second lookup left a strong reference behind.
    held.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(MediatorTest, NilServiceNeverClearsAnEntry) {
    QVMediator mediator;
    auto service = std::make_shared<Service>();
    mediator.registerService(service, "QVInvoiceServiceProtocol");
    mediator.registerService(nullptr, "QVInvoiceServiceProtocol");
    EXPECT_EQ(mediator.serviceForProtocol("QVInvoiceServiceProtocol"), service);

    // The list of names is checked instead of a lookup, since a lookup would answer null whether
    // or not an empty entry had been made.
    mediator.registerService(nullptr, "Unregistered");
    EXPECT_EQ(mediator.protocols().count("Unregistered"), 0u);
}

// Whatever is not a non-empty string falls back to one shared key. Each of the eight forms is
// registered in turn and looked up through all eight, which makes 64 pairs.
TEST(MediatorTest, NilNonStringAndEmptyNamesShareOneEntry) {
    const std::vector<std::pair<std::string, std::any>> names = {
        {"nil", std::any()},
        {"nullptr", std::any(nullptr)},
        {"empty optional", std::any(std::optional<std::string>())},
        {"number", std::any(42)},
        {"object", std::any(std::make_shared<Service>())},
        {"empty std::string", std::any(std::string())},
        {"empty literal", std::any("")},
        {"empty view", std::any(std::string_view())},
    };
    for (const auto& [registeredName, registered] : names) {
        QVMediator mediator;
        auto service = std::make_shared<Service>();
        mediator.registerService(service, registered);
        for (const auto& [lookupName, lookup] : names) {
            EXPECT_EQ(mediator.serviceForProtocol(lookup), service)
                << "registered under " << registeredName << ", looked up with " << lookupName;
        }
        EXPECT_EQ(mediator.serviceForProtocol("x"), nullptr);
        // The number 7 is none of the registered forms, yet removing it clears the shared entry,
        // because it falls back to the same key.
        mediator.removeServiceForProtocol(std::any(7));
        EXPECT_EQ(mediator.serviceForProtocol(std::any()), nullptr) << registeredName;
    }
}

TEST(MediatorTest, StringNamesOfEveryKindAreOneKey) {
    QVMediator mediator;
    auto service = std::make_shared<Service>();
    mediator.registerService(service, std::string_view("QVIdentityAuthProtocol"));
    EXPECT_EQ(mediator.serviceForProtocol(std::string("QVIdentityAuthProtocol")), service);
    EXPECT_EQ(mediator.serviceForProtocol("QVIdentityAuthProtocol"), service);
    EXPECT_EQ(mediator.serviceForProtocol(std::optional<std::string>("QVIdentityAuthProtocol")), service);
    EXPECT_EQ(mediator.serviceForProtocol("qvidentityauthprotocol"), nullptr);  // compared exactly
}

TEST(MediatorTest, SecondRegistrationReplacesTheFirst) {
    QVMediator mediator;
    // Both services stay owned up to the reset of the second, so the null at the end cannot come
    // from the first having died.
    auto first = std::make_shared<Service>();
    auto second = std::make_shared<Service>();
    mediator.registerService(first, "QVOrderPickupCityFinishedProtocol");
    mediator.registerService(second, "QVOrderPickupCityFinishedProtocol");
    EXPECT_EQ(mediator.serviceForProtocol("QVOrderPickupCityFinishedProtocol"), second);
    second.reset();  // the first is not brought back
    EXPECT_EQ(mediator.serviceForProtocol("QVOrderPickupCityFinishedProtocol"), nullptr);
}

TEST(MediatorTest, OneServiceUnderSeveralNames) {
    QVMediator mediator;
    auto service = std::make_shared<Service>();
    mediator.registerService(service, "QVInvoiceServiceProtocol");
    mediator.registerService(service, "QVOrderPickupCityFinishedProtocol");
    EXPECT_EQ(mediator.serviceForProtocol("QVInvoiceServiceProtocol"), service);
    EXPECT_EQ(mediator.serviceForProtocol("QVOrderPickupCityFinishedProtocol"), service);

    // Removal goes by name, not by service: the same object stays reachable under its other name.
    mediator.removeServiceForProtocol("QVInvoiceServiceProtocol");
    EXPECT_EQ(mediator.serviceForProtocol("QVInvoiceServiceProtocol"), nullptr);
    EXPECT_EQ(mediator.serviceForProtocol("QVOrderPickupCityFinishedProtocol"), service);

    // Puts the removed entry back, so that both names are live before the only owner lets go.
    // Otherwise the first null below would prove nothing.
    mediator.registerService(service, "QVInvoiceServiceProtocol");
    service.reset();
    EXPECT_EQ(mediator.serviceForProtocol("QVInvoiceServiceProtocol"), nullptr);
    EXPECT_EQ(mediator.serviceForProtocol("QVOrderPickupCityFinishedProtocol"), nullptr);
}

TEST(MediatorTest, UnknownNameAndRemovalOfUnknownNameAreQuiet) {
    QVMediator mediator;
    EXPECT_EQ(mediator.serviceForProtocol("NeverRegistered"), nullptr);
    mediator.removeServiceForProtocol("NeverRegistered");
    // Covers the lookup as well as the removal: neither may leave an entry behind for a name it
    // did not know.
    EXPECT_TRUE(mediator.protocols().empty());
}

TEST(MediatorTest, ConcurrentUseFromManyThreads) {
    QVMediator mediator;
    auto stable = std::make_shared<Service>();
    mediator.registerService(stable, "Stable");
    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Eight threads share three names (threads 0, 3 and 6 all use Churn0), so they replace
            // and remove each other's entries.
            const std::string name = "Churn" + std::to_string(t % 3);
            for (int i = 0; i < 2000; ++i) {
                auto mine = std::make_shared<Service>();
                // The service dies at the end of each pass, so other threads may look up an entry
                // just as it expires. What they find under a shared name depends on timing and is
                // not checked.
                mediator.registerService(mine, name);
                (void)mediator.serviceForProtocol(name);
                if (i % 5 == 0) mediator.removeServiceForProtocol(name);
                // Stable is owned throughout and never removed, so each of the 16000 lookups must
                // find it, whatever happens to the entries around it.
                if (mediator.serviceForProtocol("Stable") != stable) ++wrongAnswers;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    // Every churned service has been released by its thread.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mediator.serviceForProtocol("Churn" + std::to_string(k)), nullptr);
}

}  // namespace
