/*
 * Steps the build logic shared by runtime data through its states without real resources. Probe
 * counts itself as loading until the test calls FinishLoad, so each case decides when an owner,
 * its dependency or an abandoned build comes to an end. Callbacks write their names to one list,
 * which shows both that they ran and in what order. Plain references keep an object alive, while
 * runtime references also decide how long its built data stays.
 */
#include "core/WaitCounter.h"
#include "tests/entities/EntitySamples.h"
#include "tests/support/EngineTest.h"

namespace test {
namespace {

using State = AvatarAccessoryDataBase::State;
using testing::ElementsAre;

/// Runtime data whose loads end when the test says so.
struct Probe : AvatarAccessoryDataBase {
    // Starts as if already read from a file, the state from which a build can begin.
    Probe() { SetDeserializedState(); }

    // A failure is thrown before anything is counted. A synchronous build adds no wait and so ends
    // within the call; otherwise one wait is added and its counter kept for FinishLoad.
    void StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr&, bool forceSync) override {
        if (fails)
            throw std::runtime_error("no memory");
        if (forceSync)
            return;
        waitCounter->AddWaitCount();
        loads.push_back(waitCounter);
    }
    // Works on a copy of the counter: ending the wait can run callbacks that free this probe and
    // its list.
    void FinishLoad(std::size_t index = 0) const { WaitCounterPtr(loads.at(index))->RemoveWaitCount(); }

    bool fails = false;
    // One counter per asynchronous build, in starting order, so index 0 can still end a build that
    // was cleared long ago.
    std::vector<WaitCounterPtr> loads;
};

struct RuntimeDataTest : EngineTest {
    Action Note(const std::string& name) {
        return [this, name] { calls.push_back(name); };
    }

    std::vector<std::string> calls;
    ResultBoxPtr box = NewResultBox();
    Ref<Probe> owner = MakeRef<Probe>();
    Ref<Probe> dependency = MakeRef<Probe>();
};

TEST_F(RuntimeDataTest, OneBuildServesAllCallersAfterOwnLoadsAndDependencies) {
    owner->AddDependencyData(0, dependency);
    owner->AsyncBuildRuntimeData(box, Note("first"));
    owner->AsyncBuildRuntimeData(box, Note("second"));
    EXPECT_EQ(owner->loads.size(), 1u);
    // Dependencies are started only after the owner's own loads have ended.
    EXPECT_EQ(dependency->state(), State::Deserialized);

    owner->FinishLoad();
    EXPECT_TRUE(calls.empty());
    dependency->FinishLoad();
    EXPECT_EQ(owner->state(), State::FullyReady);
    // The data is ready by now, so the callback runs within the call.
    owner->AsyncBuildRuntimeData(box, Note("late"));
    EXPECT_THAT(calls, ElementsAre("first", "second", "late"));
}

TEST_F(RuntimeDataTest, FailedBuildReleasesItsWaitersAndOwnersAndCanBeRepeated) {
    dependency->fails = true;
    owner->AddDependencyData(0, dependency);
    owner->AsyncBuildRuntimeData(box, Note("done"));
    // The dependency starts to build here and throws. The owner fails with it but still answers
    // its caller, and both return to where a build can be tried again.
    owner->FinishLoad();

    EXPECT_THAT(calls, ElementsAre("done"));
    EXPECT_TRUE(box->hasError());
    EXPECT_EQ(dependency->state(), State::Deserialized);
    EXPECT_EQ(owner->state(), State::Deserialized);

    dependency->fails = false;
    // Without a callback the build is synchronous, so no load has to be finished by hand.
    owner->AsyncBuildRuntimeData(NewResultBox());
    EXPECT_EQ(owner->state(), State::FullyReady);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(RuntimeDataTest, ClearingAnswersWaitersOnceAndAnAbandonedLoadCannotEndTheNextBuild) {
    owner->AsyncBuildRuntimeData(box, Note("cleared"));
    owner->ClearRuntimeData();
    owner->AsyncBuildRuntimeData(box, Note("rebuilt"));
    // Ends the wait of the cleared build, whose counter the running build does not share.
    owner->FinishLoad(0);
    EXPECT_EQ(owner->state(), State::BuildingRuntimeData);
    owner->FinishLoad(1);
    EXPECT_THAT(calls, ElementsAre("cleared", "rebuilt"));
}

TEST_F(RuntimeDataTest, RuntimeReferencesFollowTheDependencies) {
    RuntimeRef<Probe> first = owner, second = owner;
    owner->AsyncBuildRuntimeData(box);
    owner->AddDependencyData(0, dependency);
    // Adding the same object under the same key must not count twice, or the single replacement
    // below would leave it referenced.
    owner->AddDependencyData(0, dependency);
    EXPECT_TRUE(dependency->isRuntimeReferenced());
    // A new dependency takes a finished owner back to the unbuilt state.
    EXPECT_EQ(owner->state(), State::Deserialized);

    const auto replacement = MakeRef<Probe>();
    owner->AddDependencyData(0, replacement);
    EXPECT_FALSE(dependency->isRuntimeReferenced());

    owner->AsyncBuildRuntimeData(box);
    first = nullptr;
    EXPECT_EQ(replacement->state(), State::FullyReady);
    // The last runtime reference clears the owner and, through it, the dependency; the plain
    // reference still keeps the owner itself.
    second = nullptr;
    EXPECT_EQ(replacement->state(), State::Deserialized);
    EXPECT_EQ(owner->state(), State::Deserialized);
    EXPECT_EQ(owner->refCount(), 1);
}

TEST_F(RuntimeDataTest, RuntimeReferenceAloneKeepsTheObject) {
    const std::weak_ptr<Probe> memory = owner.shared();
    // A bare reference, valid after the owner is dropped only because the runtime count keeps the
    // object.
    Probe& probe = *owner;
    probe.AddRuntimeRefCount();
    owner = nullptr;
    EXPECT_EQ(probe.state(), State::Deserialized);
    probe.ReleaseRuntimeRefCount();
    EXPECT_TRUE(memory.expired());
}

TEST_F(RuntimeDataTest, CallbacksMayThrowOrFreeTheObject) {
    owner->AsyncBuildRuntimeData(box, [] { throw std::runtime_error("bad callback"); });
    // The second callback frees the object in the middle of the round; the third must still run,
    // and the first one's exception is only reported to the host.
    owner->AsyncBuildRuntimeData(box, [this] { owner = nullptr; });
    owner->AsyncBuildRuntimeData(box, Note("last"));
    owner->FinishLoad();
    EXPECT_THAT(calls, ElementsAre("last"));
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));
}

TEST_F(RuntimeDataTest, DestroyedOwnerDropsItsCallbacksAndIgnoresLateCompletions) {
    owner->AddDependencyData(0, dependency);
    owner->AsyncBuildRuntimeData(box, Note("never"));
    owner->FinishLoad();
    // Destroying the owner drops its callbacks, whereas ClearRuntimeData would answer them. The
    // dependency has another reference and finishes its own build.
    owner = nullptr;
    dependency->FinishLoad();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(dependency->state(), State::FullyReady);
}

} // namespace
} // namespace test
