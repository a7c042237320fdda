/*
 * Checks the counted references, the containers built on them, the table that maps keys to scene
 * nodes, and the checks on ids from outside. Counted records how often its OnDestroy runs, which
 * shows when a count has fallen to zero. The tests keep a shared_ptr beside the counted holders,
 * so an emptied object can still be inspected: the count decides when it is emptied, the
 * shared_ptr when its memory goes.
 */
#include "core/ObjectReferenceContainers.h"
#include "core/ObjectTable.h"
#include "core/OutsideInput.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTest.h"

namespace {

struct Counted : ABase::ObjectReference {
    void OnDestroy() override {
        ++emptied;
        child = nullptr;
    }

    int emptied = 0;
    Ref<Counted> child;
};

TEST(ObjectReferenceTest, CountEmptiesTheObjectButDoesNotFreeIt) {
    const auto object = std::make_shared<Counted>();
    // The count may pass below zero: it goes to -1 and back to 0 without emptying the object,
    // which is why one holder then gives 1.
    object->UnGrab();
    object->Grab();
    EXPECT_EQ(object->emptied, 0);

    Ref<Counted> holder = object;
    holder = holder.shared();
    EXPECT_EQ(object->refCount(), 1);
    object->CheckDelete();
    EXPECT_EQ(object->emptied, 0);

    holder.Dispose();
    holder.Dispose();
    EXPECT_EQ(object->emptied, 1);
    EXPECT_THROW(*holder, engine::NullReferenceError);
    // At a count of zero each CheckDelete empties the object again, so OnDestroy has to bear
    // repeated calls.
    object->CheckDelete();
    EXPECT_EQ(object->emptied, 2);
}

TEST(ObjectReferenceTest, HolderMayBeAssignedFromInsideWhatItReleases) {
    Ref<Counted> holder = MakeRef<Counted>();
    holder->child = MakeRef<Counted>();
    // Releasing the parent clears its child, the very reference being assigned. The new object
    // must be held before the old one is let go, or the child would be emptied too.
    holder = holder->child;
    EXPECT_EQ(holder->emptied, 0);
    EXPECT_EQ(holder->refCount(), 1);
}

TEST(ObjectReferenceTest, ObjectMayHoldItselfWhileItIsEmptied) {
    struct SelfHolding : Counted {
        void OnDestroy() override {
            // Lifts the count from 0 to 1 and drops it to 0 again in the middle of emptying. That
            // second fall must not start OnDestroy anew, or it would recurse.
            const Ref<Counted> self(this);
            Counted::OnDestroy();
        }
    };
    const auto object = std::make_shared<SelfHolding>();
    Ref<Counted>(object).Dispose();
    EXPECT_EQ(object->emptied, 1);
    object->CheckDelete();
    EXPECT_EQ(object->emptied, 2);
}

TEST(ObjectReferenceTest, ContainersHoldEachElementOnce) {
    const auto object = std::make_shared<Counted>();
    ABase::ObjectReferenceDictionary<Counted> dictionary;
    dictionary.Set("a", object);
    dictionary.Set("a", object);
    ABase::ObjectReferenceArray<Counted> array(2);
    array[1] = dictionary.TryGetValue("a");
    EXPECT_THROW(dictionary.Add("a", object), engine::DuplicateKeyError);
    EXPECT_THROW(array[2], std::out_of_range);
    // One count is the dictionary's and one the array's; setting the same key twice and the
    // refused Add leave none behind.
    EXPECT_EQ(object->refCount(), 2);

    // Setting null removes the key, whereas Clear on the array drops the elements and keeps its
    // length.
    dictionary.Set("a", nullptr);
    EXPECT_EQ(dictionary.size(), 0u);
    EXPECT_EQ(object->emptied, 0);
    array.Clear();
    EXPECT_EQ(array.Length(), 2);
    EXPECT_EQ(object->emptied, 1);
}

using ObjectTableTest = test::EngineTest;

TEST_F(ObjectTableTest, PairsWithoutKeyOrValueAreSkipped) {
    const Handle<Node> lamp = Node::Create("Lamp");
    package.Write("resources/ResourcesRef.json", R"({"lamp": "Lamp", "": "Lamp", "gone": "Nothing"})");
    const Handle<ObjectTable> table = ObjectTable::defaultObjectTable();
    EXPECT_EQ(table->KeyValueMap(), (ObjectTable::Map{{"lamp", lamp}}));
    EXPECT_EQ(ObjectTable::defaultObjectTable(), table);
    // Cooking again meets "lamp", which the first cooking has already entered.
    EXPECT_THROW(table->CookTable(), engine::DuplicateKeyError);
}

TEST(OutsideInputTest, IdsCannotLeaveTheirFolderOrTheirQueryValue) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero byte inside the last id; a plain C string would end at "a".
    for (const std::string_view id : {"."sv, ".."sv, "../x"sv, "a\\b"sv, "a\0b"sv})
        EXPECT_FALSE(IsPathComponent(id)) << id;
    EXPECT_TRUE(IsPathComponent("..avatar-1"));
    EXPECT_EQ(PercentEncode("a/b-c.d &#=\xC3\xA9"), "a/b-c.d%20%26%23%3D%C3%A9");
}

} // namespace
