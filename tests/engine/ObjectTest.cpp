/*
 * Checks when handles go empty and when owners destroy their objects, both at once and at the end
 * of a frame.
 */
#include "engine/base/Error.h"
#include "engine/base/ThreadPool.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

using ObjectTest = test::EngineTest;

TEST_F(ObjectTest, HandleNeverComesToMeanAnotherObject) {
    const Handle<Node> first = Node::Create("first");
    DestroyImmediate(first);
    // Destroying through an emptied handle does nothing.
    DestroyImmediate(first);
    Frame();
    const Handle<Node> second = Node::Create("second");

    EXPECT_FALSE(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_THROW(first->name(), NullReferenceError);
}

TEST_F(ObjectTest, DeferredDestructionWaitsForTheEndOfTheFrame) {
    const Handle<Node> parent = Node::Create("parent");
    const Handle<Node> child = Node::Create("child", parent);
    Destroy(parent);
    EXPECT_TRUE(child);
    Frame();
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
}

TEST_F(ObjectTest, OwnershipMovesToAnOwnerOfTheBase) {
    // An owner cannot be made from a named one; it has to be moved, as the temporary below is.
    static_assert(!std::is_constructible_v<Owned<Object>, Owned<Node>&>);
    const Owned<Object> owner = Owned<Node>(Node::Create());
    EXPECT_TRUE(owner);
}

TEST_F(ObjectTest, OwnerDestroysAtOnceOnlyOnTheMainThread) {
    Owned<Node> owned = Node::Create();
    const Handle<Node> replaced = owned;
    owned = Node::Create();
    EXPECT_FALSE(replaced);

    const Handle<Node> droppedByWorker = owned;
    // Dropped on a worker, the node lives on until the main thread's next frame. WaitIdle makes
    // sure that the reset has run before the handle is checked.
    ThreadPool::Post([&] { owned.Reset(); });
    ThreadPool::WaitIdle();
    EXPECT_TRUE(droppedByWorker);
    Frame();
    EXPECT_FALSE(droppedByWorker);
}

} // namespace
} // namespace engine
