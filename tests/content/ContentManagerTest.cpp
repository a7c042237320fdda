/*
 * Drives the content manager through joining, replacing, reloading, collecting and shutting down,
 * using a content whose load stays open until the test calls Finish(). The manager's success
 * callback is parked in the content, so the order of calls in a test fixes how the loads
 * interleave. The outcome is then read from the answer counter, the result box and the state of
 * the content.
 */
#include "tests/content/ContentTest.h"

using testing::ElementsAre;

namespace {

/// Its load ends when the test says so.
class Scripted final : public ContentBase {
public:
    static constexpr std::string_view kTypeName = "scripted";
    using ContentBase::ContentBase;

    bool shouldLoadBySelf() const override { return true; }
    void AsyncStartLoadBySelf(const ResultBoxPtr&, SuccessCallback callback) override {
        if (id() == "throws")
            throw engine::IOError("no start");
        ++starts;
        finish = std::move(callback);
    }
    // Letting go of the child here allows a chain of contents to fall within the same collection.
    void OnDestroy() override {
        ContentBase::OnDestroy();
        child = nullptr;
    }
    // The field is already null while the callback runs, so nothing the callback sets off can find
    // it still set. A load must have been started first.
    void Finish(bool success = true) { std::exchange(finish, nullptr)(success); }

    int starts = 0;
    SuccessCallback finish;
    Ref<Scripted> child;
};

class ContentManagerTest : public test::ContentTest {
protected:
    ContentManagerTest() { manager().RegisterContentType(ContentTypeAttribute::Of<Scripted>()); }

    /// A ready content that nobody holds.
    static std::shared_ptr<Scripted> Loaded(const std::string& id) {
        const auto request = Ask<Scripted>(id);
        request.content->Finish();
        // The request and its Ref end here. The shared pointer keeps the object alive but does not
        // count as a holder, so an update may collect it.
        return request.content.shared();
    }
};

TEST_F(ContentManagerTest, RequestsShareOneLoadAndAReadyContentAnswersAtOnce) {
    const auto first = Ask<Scripted>("a");
    // Placed between two good requests: its exception must surface as a box, yet neither halt the
    // result box it shares with the first nor keep the last from its answer.
    manager().AsyncRequestContent<Scripted>(first.box, {}, "a", [](const auto&) { throw engine::Error("bad"); });
    const auto last = Ask<Scripted>("a");
    EXPECT_EQ(last.content, first.content);
    EXPECT_EQ(first.content->starts, 1);
    EXPECT_EQ(*first.answers, 0);

    first.content->Finish();
    EXPECT_TRUE(Succeeds(first) && Succeeds(last));
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
    // No frame runs in between, so the answer must come from within the request call.
    EXPECT_EQ(*Ask<Scripted>("a").answers, 1);
    EXPECT_NE(manager().AddManualContent<Scripted>({}, "a"), first.content.shared());
}

TEST_F(ContentManagerTest, AFailureReachesEveryRequesterAndTheNextRequestStartsAfresh) {
    const auto first = Ask<Scripted>("a");
    const auto joined = Ask<Scripted>("a");
    // The joined request depends on the load that runs under this box, so cancelling it fails
    // both, although Finish() reports success.
    first.box->Cancel();
    first.content->Finish();
    EXPECT_FALSE(Succeeds(joined));
    EXPECT_FALSE(first.box->hasError());
    EXPECT_TRUE(ContentBase::isLatestContentResourceError());
    joined.box->CheckAndProcessError();
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError"));

    const auto again = Reload(first.content);
    EXPECT_NE(again.content, first.content);
    again.content->Finish();
    EXPECT_TRUE(Succeeds(again));
    // With the fresh content in place, reloading the failed one is answered with a failure.
    EXPECT_FALSE(Succeeds(Reload(first.content)));
}

TEST_F(ContentManagerTest, ARequestDoesNotJoinALoadThatHasHalted) {
    const auto halted = Ask<Scripted>("a");
    // The cancel comes before the second request this time, so that one gets a content and a load
    // of its own.
    halted.box->Cancel();
    const auto fresh = Ask<Scripted>("a");
    halted.content->Finish();
    fresh.content->Finish();
    EXPECT_FALSE(Succeeds(halted));
    EXPECT_TRUE(Succeeds(fresh));
}

TEST_F(ContentManagerTest, AReplacedContentAnswersOnceAndItsLateFinishIsIgnored) {
    const auto old = Ask<Scripted>("a");
    const auto fresh = Ask<Scripted>("a", {}, true);
    // Replacing strips the old content of its state at once, before its own load has finished.
    EXPECT_FALSE(old.content->state());
    old.content->Finish();
    EXPECT_FALSE(Succeeds(old));
    EXPECT_EQ(*fresh.answers, 0);
    fresh.content->Finish();
    EXPECT_TRUE(Succeeds(fresh));
}

TEST_F(ContentManagerTest, AStepThatThrowsEndsTheLoadAndLeavesNoLock) {
    const std::shared_ptr<Scripted> rebuilt = Loaded("has no rebuild");
    for (const auto& request : {Ask<Scripted>("throws"), Reload(Ref<Scripted>(rebuilt))}) {
        EXPECT_FALSE(Succeeds(request));
        // The one reference is the request's own. A higher count would mean that the failed load
        // still holds the content, which could then not be collected.
        EXPECT_EQ(request.content->refCount(), 1);
    }
    // The requests ended with the loop, so nothing holds the rebuilt content and this update may
    // take it.
    manager().Update();
    EXPECT_FALSE(rebuilt->state());
}

TEST_F(ContentManagerTest, ADependerWaitsForItsDependantsAndFailsWithThem) {
    for (const bool success : {true, false}) {
        // Replaces, because the second round asks for the same id as the first.
        const auto parent = Ask<Scripted>("parent", {}, true);
        const Ref<Scripted> ready = Loaded(fmt::format("ready {}", success));
        const auto depend = [&](const std::string& id) {
            return manager().AsyncRequestDependantContent<Scripted>(parent.box, *parent.content, {}, id, {});
        };
        depend(ready->id());
        const auto child = depend(fmt::format("child {}", success));
        // Stands for work that is no content. The parent stays open until the returned action is
        // called.
        const Action releaseTexture = parent.content->AddNoneContentDependant();

        parent.content->Finish();
        child->Finish(success);
        // The parent's own load and the child are both done here; the texture alone holds back the
        // answer.
        EXPECT_EQ(*parent.answers, 0);
        releaseTexture();
        EXPECT_EQ(Succeeds(parent), success);
    }
}

TEST_F(ContentManagerTest, OneUpdateCollectsAllThatNobodyHoldsAndWhatThatHeld) {
    std::vector<std::shared_ptr<Scripted>> unheld;
    for (int i = 0; i < 250; ++i)
        unheld.push_back(Loaded(std::to_string(i)));
    // Contents 1 and 2 become free only when the one before them is destroyed, which has to happen
    // within the single update below.
    unheld[0]->child = unheld[1];
    unheld[1]->child = unheld[2];
    const Ref<Scripted> held = Loaded("held");
    const std::shared_ptr<Scripted> loading = Ask<Scripted>("loading").content.shared();

    manager().Update();
    EXPECT_EQ(std::ranges::count_if(unheld, [](const auto& content) { return content->state() != nullptr; }), 0);
    EXPECT_TRUE(held->state() && loading->state());
    loading->Finish();
}

TEST_F(ContentManagerTest, AShutdownFromACallbackAnswersEverybodyAndTheManagerStartsAgain) {
    const auto first = Ask<Scripted>("a");
    manager().AsyncRequestContent<Scripted>(first.box, {}, "a", [](const auto&) { manager().Shutdown(); });
    const auto behind = Ask<Scripted>("a");
    const auto other = Ask<Scripted>("b");
    // Without its callback this dependant can never finish, so the other request can be answered
    // by the shutdown alone.
    manager().AsyncRequestDependantContent<Scripted>(other.box, *other.content, {}, "c", {})->finish = nullptr;

    first.content->Finish();
    // The shutdown has ended this load already, so the late finish must not add a second answer.
    other.content->Finish();
    EXPECT_FALSE(Succeeds(behind));
    EXPECT_FALSE(Succeeds(other));
    EXPECT_FALSE(ContentBase::isLatestContentResourceError());
    EXPECT_THROW(Ask("file"), engine::KeyNotFoundError);

    manager().Initialize();
    Serve("file", test::MeshFile(1));
    EXPECT_TRUE(Succeeds(Ask("file")));
}

} // namespace
