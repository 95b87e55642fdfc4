// A debug build (the debug settings class is present): requests are logged
// through the app logger, with the session token and cookies masked, and
// the configuration pins nothing until an environment is chosen.
#include <gtest/gtest.h>

#include <string>

#include "Logging/KVLog.h"
#include "RequestTestSupport.h"
#include "support/RecordingLogger.h"

using namespace reqtest;
using kvtest::RecordingLogger;

namespace {

// Only debug builds carry it; its presence is what makes a build "debug".
class QVSettingCenter : public NSObject {
    OBJC_CLASS(QVSettingCenter, NSObject)
};

// Puts one secret in the parameters (smsToken) and one in the headers (Cookie), next to the
// harmless page value. The session token and the secret in the answer come from the test itself,
// so all four ways into the log are covered by a single call.
class SecretHeaderRequest : public QVBaseRequest {
    OBJC_CLASS(SecretHeaderRequest, QVBaseRequest)
public:
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/debug"; }
    nlohmann::json requestParams() const override { return {{"page", 1}, {"smsToken", "param-secret-88"}}; }
    HTTPHeaderFields requestHeader() const override { return {{"Cookie", "sid=cookie-secret-42"}}; }
};

}  // namespace

OBJC_REGISTER(QVSettingCenter);
OBJC_REGISTER(SecretHeaderRequest);

namespace {

TEST(RequestDebugLogTest, DebugBuildPinsNothingUntilAnEnvironmentIsChosen) {
    Environment::shared();
    ASSERT_TRUE(QVNetConfig::isDebug());
    // A configuration of its own, because the shared one may already have had its environment
    // chosen.
    auto config = std::make_shared<QVNetConfig>();
    EXPECT_EQ(config->env(), 0u);
    EXPECT_FALSE(config->certSet().has_value());
    // env() reads 0 before this call as well, so the number alone cannot tell whether an
    // environment was chosen. The certificate set can: it goes from absent to one entry.
    config->setEnv(0);
    ASSERT_TRUE(config->certSet().has_value());
    EXPECT_EQ(config->certSet()->size(), 1u);
    // Nobody has started reachability monitoring yet.
    EXPECT_EQ(QVNetConfig::currentNetworkType(), "Unknown");
}

TEST(RequestDebugLogTest, LogsEachCallWithoutSecrets) {
    KVLocalServer& server = Environment::shared().server();
    auto config = QVNetConfig::sharedInstance();
    config->setEnv(0);
    config->setBaseHeadersObject("token-secret-17", kQVHeaderToken);
    auto logger = std::make_shared<RecordingLogger>();
    KVLog::add(logger);

    server.route(KVServerHost::API, "POST", "/xhr/front/debug",
                 [](const KVServerRequest&) {
                     // The token sits one level down, inside user, so masking has to descend into
                     // the answer; shown stays readable and is checked below.
                     return KVServerResponse::envelope({{"shown", true}, {"user", {{"token", "login-secret-99"}}}});
                 });
    auto ok = run(std::make_shared<SecretHeaderRequest>());
    ASSERT_EQ(ok->successes, 1) << ok->errorDomain();
    EXPECT_EQ(server.requests().back().header("QV-Token"), "token-secret-17");  // sent, only not logged

    KVServerFault notFound;
    notFound.httpStatus = 404;
    server.setFault(KVServerHost::API, "POST", "/xhr/front/debug", notFound);
    auto failed = run(std::make_shared<SecretHeaderRequest>());
    ASSERT_EQ(failed->failures, 1);
    // Flushed before the logger is removed, so that records still on their way reach it before
    // they are read.
    KVLog::flushAll();
    KVLog::remove(logger);

    std::vector<std::string> info, errors;
    for (const KVLogMessage& record : logger->records()) {
        // Other parts of the program may log during the calls; their records would upset the exact
        // counts below.
        if (record.tag != "QVNetworking") continue;
        EXPECT_EQ(record.message.find("token-secret-17"), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find("cookie-secret-42"), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find("param-secret-88"), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find("login-secret-99"), std::string::npos) << record.message;
        (record.flag == KVLogFlagError ? errors : info).push_back(record.message);
    }
    // Each call logs five records: class name, URL, parameters, headers, and then the answer or
    // the error. The successful call fills info and the 404 fills errors, so a split of 5 and 5
    // also proves that a failed call logs all its records at error level.
    ASSERT_EQ(info.size(), 5u);
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(info[0], "SecretHeaderRequest");
    EXPECT_EQ(info[1], "url = " + server.baseURL(KVServerHost::API) + "/xhr/front/debug");
    EXPECT_EQ(info[2], R"(params = {"page":1,"smsToken":"******"})");
    EXPECT_NE(info[3].find(R"("QV-Token":"******")"), std::string::npos) << info[3];
    EXPECT_NE(info[3].find(R"("Cookie":"******")"), std::string::npos) << info[3];
    EXPECT_NE(info[3].find(R"("QV-APP-Version":"3.2.1")"), std::string::npos) << info[3];
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(info[4].rfind("responseObject = ", 0), 0u);
    EXPECT_NE(info[4].find(R"("shown":true)"), std::string::npos);
    EXPECT_NE(info[4].find(R"("token":"******")"), std::string::npos) << info[4];
    EXPECT_EQ(errors[0], "SecretHeaderRequest");
    EXPECT_EQ(errors[4].rfind("error = QVURLResponseSerializationErrorDomain", 0), 0u) << errors[4];
}

}  // namespace
