/*
 * Loads avatars while the server refuses a request or says it is busy, and with a token too long
 * to send. A refusal is planted for one request only, so the loads after it show whether the
 * module has recovered. The verdict comes from the lines said up to the reply, the requests the
 * server has counted and the module's log.
 */
#include "tests/e2e/ModuleLog.h"
#include "tests/e2e/SampleTest.h"

#include <iostream>

namespace {

using namespace testing;
using server::Fault;

class ServerStatus : public test::SampleTest {
protected:
    void TearDown() override {
        // The log is a member of this class and dies before the members of the base, so the module
        // has to go first. What it writes on its way out is then printed too.
        module.reset();
        if (HasFailure())
            std::cout << "The module's log:\n" << log.Text();
    }

    /// Sends a command and returns what the module says until its reply, which comes last.
    Lines Answer(std::string_view command, const Json& body = Json::object()) {
        const int id = NextId();
        Send(command, id, body);
        // The space after the id matters: "#4" alone would also match the reply "#42".
        return Until(fmt::format("{}#{} ", command, id));
    }
    std::size_t AvatarRequests() const { return server.Requests("avatar/main").size(); }

    test::ModuleLog log;
};

/// At most one box, and none whose only button quits.
Matcher<const std::vector<std::string>&> AtMostOneBoxThatLetsTheUserGoOn() {
    return AllOf(Contains(HasSubstr("Box+")).Times(Le(1)), Not(Contains(HasSubstr(R"("actionType":0)"))));
}

TEST_F(ServerStatus, ARefusedAvatarFailsItsLoadAloneAndTheNextRequestsGo) {
    for (const int status : {404, 431}) {
        SCOPED_TRACE(status);
        // A new process each time: the main avatar, once it has loaded, is not asked for again.
        module.reset();
        StartAndLogIn();
        server.Fail(Fault::Status(status), 1, "avatar/main");
        const Lines lines = Answer(kLoadMain);
        EXPECT_THAT(lines.back(), EndsWith(R"({"resultCode":-1})"));
        EXPECT_THAT(lines, AtMostOneBoxThatLetsTheUserGoOn());
        EXPECT_THAT(log.Text(),
                    HasSubstr(fmt::format("The server answered {} to {}avatar/main", status, server.baseUrl())));

        const std::size_t skuRequests = server.Requests("mall/sku").size();
        EXPECT_EQ(Call("SpuInfo+LoadSku", {{"spuId", "hair"}, {"skuId", "hair-bob"}}), R"({"result":0})");
        // The reply alone could come from something already held; one request more shows that the
        // command went out to the server.
        EXPECT_EQ(server.Requests("mall/sku").size(), skuRequests + 1);
        const std::size_t avatarRequests = AvatarRequests();
        EXPECT_TRUE(Loads(kLoadOther, {{"avatarId", "avatar-2"}}));
        EXPECT_EQ(AvatarRequests(), avatarRequests + 1);
        EXPECT_EQ(Call(kUnload, {{"avatarId", "avatar-2"}}), "{}");
        EXPECT_TRUE(Loads());
    }
}

TEST_F(ServerStatus, ABusyServerGivesTheTipAndTheLoadIsTriedAgainAfterIt) {
    for (const int status : {408, 429}) {
        SCOPED_TRACE(status);
        module.reset();
        StartAndLogIn();
        const std::size_t before = AvatarRequests();
        server.Fail(Fault::Status(status), 1, "avatar/main");
        const int id = NextId();
        Send(kLoadMain, id);
        EXPECT_THAT(Until("Box+"), ElementsAre(StartsWith("MessageBox+")));
        // Without a confirmation the load neither answers nor asks again, however many frames
        // pass.
        EXPECT_THAT(Frames(10), IsEmpty());
        EXPECT_EQ(AvatarRequests(), before + 1);

        Confirm();
        EXPECT_THAT(Until(fmt::format("#{} ", id)), ElementsAre(EndsWith(R"({"resultCode":0})")));
        EXPECT_EQ(AvatarRequests(), before + 2);
    }
}

TEST_F(ServerStatus, AnOversizedTokenIsNotSentAndANewLoginLoads) {
    // The 6 letters and 9000 more make the 9006 bytes that the log must report, and they would
    // give the token away if its value were logged.
    const std::string token = "secret" + std::string(9000, 'x');
    StartAndLogIn();
    Ask("User+SetLoginData", NextId(), {{"roleId", "demo"}, {"lastAvatarId", "avatar-1"}, {"avatarToken", token}});
    EXPECT_FALSE(Loads());
    EXPECT_EQ(AvatarRequests(), 0);
    EXPECT_THAT(log.Text(), HasSubstr("The value of the header \"authorization\" is 9006 bytes long"));
    EXPECT_THAT(log.Text(), Not(HasSubstr("secret")));

    LogIn("avatar-1");
    EXPECT_TRUE(Loads());
    EXPECT_EQ(AvatarRequests(), 1);
}

} // namespace
