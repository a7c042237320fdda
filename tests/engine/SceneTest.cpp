/*
 * Drives a tree of nodes through frames and checks what components, world transforms and batches
 * make of it. Probe appends a word to a string for each callback, so a test compares the whole
 * order of a frame at once. In the transform tests some nodes are set through a batch or a joint
 * call, and twins set one by one or hand-worked values give the expected result. World values are
 * often read both before and after a change, so that a result kept from an earlier read would show
 * up as wrong.
 */
#include "engine/base/Error.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Near.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>

namespace engine {
namespace {

using test::Near;

// Compares bytes, so 0 and -0, which == calls equal, count as different here.
bool SameBits(const Mat4& a, const Mat4& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class SceneTest : public test::EngineTest {
protected:
    std::string trace;
};

/// Notes each callback, and runs `onUpdate` in its update.
struct Probe : Component {
    explicit Probe(std::string* trace) : trace(*trace) {}

    void Awake() override { trace += "awake "; }
    void OnEnable() override { trace += "enable "; }
    void Start() override { trace += "start "; }
    void FixedUpdate() override { trace += "fixed "; }
    void Update() override {
        trace += "update ";
        if (onUpdate)
            onUpdate();
    }
    void LateUpdate() override { trace += "late "; }
    void OnDisable() override { trace += "disable "; }
    void OnDestroy() override { trace += "destroy "; }

    // Refers to the test's own string, which must outlive the probe: disabling and destroying
    // still write to it.
    std::string& trace;
    std::function<void()> onUpdate;
};

// Writes nothing until it is resumed: first after the Update callback of a frame, then once more
// after LateUpdate.
Task TraceFrame(std::string* trace) {
    co_await NextFrame();
    *trace += "task ";
    co_await EndOfFrame();
    *trace += "end ";
}

TEST_F(SceneTest, FrameRunsItsStagesInOrder) {
    const Handle<Node> node = Node::Create();
    node->AddComponent<Probe>(&trace)->StartTask(TraceFrame(&trace));
    // Only queued here, so the node still goes through the whole frame; its disable and destroy
    // come last.
    Destroy(node);
    // 0.04 seconds is long enough for two fixed steps, hence fixed twice before the one update.
    Frame(0.04f);
    EXPECT_EQ(trace, "awake enable start fixed fixed update task late end disable destroy ");
}

TEST_F(SceneTest, ComponentFollowsTheActivityOfItsAncestors) {
    const Handle<Node> root = Node::Create();
    root->SetActive(false);
    const Handle<Probe> probe = Node::Create("child", root)->AddComponent<Probe>(&trace);
    Frame(0);
    EXPECT_EQ(trace, "");

    root->SetActive(true);
    probe->StartTask(TraceFrame(&trace));
    // Disabling ends the task: the probe is enabled again below, yet neither task nor end is in
    // the trace.
    root->SetActive(false);
    // Leaving the inactive root makes the probe active again, with a second enable but no second
    // awake. Start has waited for the first frame, and a frame of no length runs no fixed step.
    probe->node()->SetParent(nullptr);
    Frame(0);
    EXPECT_EQ(trace, "awake enable disable enable start update late ");
    DestroyImmediate(probe);
}

TEST_F(SceneTest, UpdateMayDestroyItsOwnNodeAndThrow) {
    std::string other;
    const Handle<Node> node = Node::Create();
    // The callback destroys the probe that holds it and then throws. The probe gets no late, the
    // error is logged instead of leaving Frame, and the bystander still finishes its frame.
    node->AddComponent<Probe>(&trace)->onUpdate = [node] {
        DestroyImmediate(node);
        throw Error("broken update");
    };
    // Declared after the string its probe writes to, so it is destroyed before it.
    const Owned<Node> bystander = Node::Create();
    bystander->AddComponent<Probe>(&other);
    Frame(0);
    EXPECT_EQ(trace, "awake enable start update disable destroy ");
    EXPECT_EQ(other, "awake enable start update late ");
    EXPECT_TRUE(Logged("broken update"));
}

TEST_F(SceneTest, WorldPlacementFollowsTheParentAndSurvivesReparenting) {
    const Handle<Node> parent = Node::Create();
    const Handle<Node> child = Node::Create("child", parent);
    child->setLocalPosition({0, 0, 1});
    EXPECT_TRUE(Near(child->position(), {0, 0, 1}));

    parent->setLocalPosition({10, 0, 0});
    parent->setLocalEulerAngles({0, 90, 0});
    parent->setLocalScale(Vec3(2));
    // The local (0, 0, 1) is scaled to 2, turned from +z to +x and moved by 10, so x is 12.
    EXPECT_TRUE(Near(child->position(), {12, 0, 0}));

    // By default the world placement is kept and the local values are rewritten.
    child->SetParent(nullptr);
    EXPECT_TRUE(Near(child->localPosition(), {12, 0, 0}));
    EXPECT_TRUE(Near(child->localScale(), {2, 2, 2}));
    EXPECT_TRUE(Near(child->forward(), kRight));

    child->SetParent(parent, false);
    // With false the local values stay and the world placement changes: (12, 0, 0) doubles to 24,
    // turns from +x to -z and moves by 10.
    EXPECT_TRUE(Near(child->position(), {10, 0, -24}, 1e-4f));
    EXPECT_THROW(parent->SetParent(child), InvalidOperationError);
}

TEST_F(SceneTest, TransformsSetTogetherPlaceTheNodesBelowAndBetweenThem) {
    const Handle<Node> top = Node::Create("top");
    top->setLocalPosition({1, 0, 0});
    const Handle<Node> posed = Node::Create("posed", top);
    const Handle<Node> between = Node::Create("between", posed);
    const Handle<Node> below = Node::Create("below", between);
    const Handle<Node> leaf = Node::Create("leaf", posed);
    between->setLocalPosition({0, 1, 0});
    leaf->setLocalPosition({0, 0, 1});
    EXPECT_TRUE(Near(leaf->position(), {1, 0, 1}));
    EXPECT_TRUE(Near(below->position(), {1, 1, 0}));

    // The node between is left out although it sits between the two, so the call has to carry the
    // new transform of posed through it to below.
    const std::array<Node*, 2> nodes = {posed.get(), below.get()};
    const std::array<LocalTransform, 2> transforms = {
        LocalTransform{{0, 0, 2}, Euler(0, 90, 0), Vec3(2)},
        LocalTransform{{1, 0, 0}, kNoRotation, Vec3(1)},
    };
    Node::SetLocalTransforms(nodes, transforms);
    // A quarter turn about y takes +z to +x and +x to -z.
    EXPECT_TRUE(Near(between->position(), {1, 2, 2}));
    // posed stands at (1, 0, 2) with scale 2. between adds 2 in y, and the (1, 0, 0) of below
    // becomes 2 along -z, so z goes from 2 to 0.
    EXPECT_TRUE(Near(below->position(), {1, 2, 0}));
    EXPECT_TRUE(Near(below->forward(), kRight));
    EXPECT_TRUE(Near(leaf->position(), {3, 0, 2}));
    EXPECT_TRUE(Near(posed->localScale(), Vec3(2)));
    EXPECT_THROW(Node::SetLocalTransforms(nodes, std::span(transforms).first(1)), OutOfRangeError);

    // A batch of the same nodes, frame after frame, with the nodes in between and below read in each: they follow,
    // with the same bits as transforms set together give.
    NodeBatch batch({nodes.begin(), nodes.end()});
    for (const float height : {3.0f, 4.0f}) {
        const std::array<LocalTransform, 2> moved = {LocalTransform{{0, 0, height}, Euler(0, 90, 0), Vec3(2)},
                                                     transforms[1]};
        batch.Set(moved);
        EXPECT_TRUE(Near(between->position(), {1, 2, height}));
        EXPECT_TRUE(Near(below->position(), {1, 2, height - 2}));
        EXPECT_TRUE(Near(leaf->position(), {3, 0, height}));
        const std::array<Mat4, 3> set = {below->localToWorldMatrix(), between->localToWorldMatrix(),
                                         leaf->localToWorldMatrix()};
        Node::SetLocalTransforms(nodes, moved);
        EXPECT_EQ(set[0], below->localToWorldMatrix());
        EXPECT_EQ(set[1], between->localToWorldMatrix());
        EXPECT_EQ(set[2], leaf->localToWorldMatrix());
    }
    EXPECT_THROW(batch.Set(std::span(transforms).first(1)), OutOfRangeError);
}

TEST_F(SceneTest, TransformsSetTogetherGiveTheBitsOfTheSettersOneByOne) {
    // Two chains under a turned root that neither sets: one placed together, one through the setters and read, which
    // works each node out on its own. Negative zeros, sign flips of a component and scales other than 1 all show. The
    // last node of each is a root of its own, in a group of four nodes short of three.
    const Handle<Node> root = Node::Create("root");
    root->setLocalPosition({0.25f, -3, 7});
    root->setLocalRotation(glm::normalize(MakeQuat(0.3f, -0.2f, 0.9f, 0.1f)));
    root->setLocalScale({1, 0.5f, 2});
    std::vector<Node*> together, apart;
    for (int i = 0; i < 13; ++i) {
        // Nodes 0, 4 and 8 hang from root and each starts a chain of four; 12 has no parent. The
        // new node is not yet in the list, so back() is the one before it.
        const auto parent = [&](const std::vector<Node*>& chain) {
            return i == 12 ? Handle<Node>() : i % 4 == 0 ? root : Handle<Node>(chain.back());
        };
        together.push_back(Node::Create("t", parent(together)).get());
        apart.push_back(Node::Create("a", parent(apart)).get());
    }
    NodeBatch batch(together);
    std::vector<LocalTransform> transforms(together.size());
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < transforms.size(); ++i) {
            const float phase = static_cast<float>(i * 7 + round * 3);
            // Every third node gets no turn, with negative zeros in it; nodes 1, 6 and 11 get all
            // signs flipped, which is the same turn in other bits.
            Quat rotation = i % 3 == 0 ? MakeQuat(-0.0f, 0.0f, -0.0f, 1)
                                       : glm::normalize(MakeQuat(std::sin(phase), std::cos(2 * phase),
                                                                 -std::sin(3 * phase), std::cos(phase)));
            if (i % 5 == 1)
                rotation = -rotation;
            // The rotation is read back from the setter's node and handed to the batch, so both
            // sides start from the same bits even if the setter alters it.
            apart[i]->setLocalRotation(rotation);
            transforms[i] = {{std::sin(phase), -0.0f, 1 / (phase + 1)},
                             apart[i]->localRotation(),
                             i % 2 ? Vec3(1) : Vec3(1.5f, -0.75f, 3)};
            apart[i]->setLocalPosition(transforms[i].position);
            apart[i]->setLocalScale(transforms[i].scale);
        }
        if (round == 2)
            Node::SetLocalTransforms(together, transforms);
        else
            batch.Set(transforms);
        for (std::size_t i = 0; i < together.size(); ++i) {
            const std::array<Quat, 2> rotations = {apart[i]->rotation(), together[i]->rotation()};
            EXPECT_TRUE(SameBits(apart[i]->localToWorldMatrix(), together[i]->localToWorldMatrix()))
                << round << " " << i;
            EXPECT_EQ(std::memcmp(&rotations[0], &rotations[1], sizeof(Quat)), 0) << round << " " << i;
        }
    }
}

TEST_F(SceneTest, BatchedNodesReadRightAfterEverySetterAndKeepTheirTransformsWhenTheBatchGoes) {
    // The same chain twice: top, then a and b that a batch poses, then c below b. The second is set node by node.
    const auto chain = [] {
        std::vector<Handle<Node>> nodes{Node::Create("top")};
        for (const char* name : {"a", "b", "c"})
            nodes.push_back(Node::Create(name, nodes.back()));
        nodes[3]->setLocalPosition({0, 0, 1});
        return nodes;
    };
    const std::vector<Handle<Node>> posed = chain(), apart = chain();
    const auto expectSame = [&](const char* step) {
        for (std::size_t i = 0; i < posed.size(); ++i) {
            EXPECT_TRUE(SameBits(apart[i]->localToWorldMatrix(), posed[i]->localToWorldMatrix())) << step << " " << i;
            EXPECT_EQ(posed[i]->rotation(), apart[i]->rotation()) << step << " " << i;
            EXPECT_EQ(posed[i]->localPosition(), apart[i]->localPosition()) << step << " " << i;
        }
    };
    // Poses a and b through the batch and gives their twins the same values through setters; entry
    // i goes to index i + 1, as top is at 0.
    const auto set = [&](NodeBatch& batch, float turn) {
        const std::array<LocalTransform, 2> transforms = {
            LocalTransform{{turn, 1, 0}, Euler(0, turn, 0), Vec3(2)},
            LocalTransform{{0, 2, 0}, Euler(turn, 0, 10), Vec3(1, 0.5f, 1)},
        };
        batch.Set(transforms);
        for (int i = 0; i < 2; ++i) {
            apart[i + 1]->setLocalPosition(transforms[i].position);
            apart[i + 1]->setLocalRotation(transforms[i].rotation);
            apart[i + 1]->setLocalScale(transforms[i].scale);
        }
    };

    auto batch = std::make_unique<NodeBatch>(std::vector<Node*>{posed[1].get(), posed[2].get()});
    set(*batch, 30);
    expectSame("set");
    const std::uint64_t revision = posed[3]->worldRevision();
    // Index 2 is b, which the batch poses, and 0 is top above it; c must follow both, since it
    // lies below them.
    for (std::size_t i : {2, 0}) {
        // A setter on a batched node, then on the parent above the batch.
        for (const std::vector<Handle<Node>>* nodes : {&posed, &apart})
            (*nodes)[i]->setLocalEulerAngles({0, 0, 20.0f + static_cast<float>(i)});
        expectSame(i == 2 ? "a setter on a batched node" : "a setter above the batch");
    }
    EXPECT_NE(posed[3]->worldRevision(), revision);
    set(*batch, 50);
    expectSame("set again");

    // Another batch takes the nodes over; the first is no longer current and the nodes follow the second.
    NodeBatch other(std::vector<Node*>{posed[1].get(), posed[2].get()});
    EXPECT_FALSE(batch->current());
    EXPECT_TRUE(other.current());
    set(other, 70);
    expectSame("taken over");
    // The first batch has lost the nodes already, so its end must not touch what the second one
    // set.
    batch.reset();
    expectSame("the first batch gone");
    // Assigning an empty batch ends the second one; the nodes keep its last transforms.
    other = NodeBatch();
    expectSame("the second batch gone");
    posed[2]->setLocalPosition({1, 1, 1});
    apart[2]->setLocalPosition({1, 1, 1});
    expectSame("a setter without a batch");

    // A node destroyed while a batch holds it, and the batch after it.
    batch = std::make_unique<NodeBatch>(std::vector<Node*>{posed[1].get(), posed[2].get()});
    DestroyImmediate(posed[3]);
    DestroyImmediate(apart[3]);
    // With b gone the batch is out of date, and it is destroyed only afterwards; a must still take
    // a plain setter.
    DestroyImmediate(posed[2]);
    EXPECT_FALSE(batch->current());
    batch.reset();
    posed[1]->setLocalPosition({0, 3, 0});
    apart[1]->setLocalPosition({0, 3, 0});
    EXPECT_TRUE(SameBits(apart[1]->localToWorldMatrix(), posed[1]->localToWorldMatrix()));
}

// Each case builds a new tree, holds first, between and second in a batch, makes one change and
// asks whether the batch is still current. Changes in another branch or a new sibling of first
// leave it current; moving or destroying a batched node, or one above, ends it, and so does a new
// child below second.
TEST_F(SceneTest, BatchStaysCurrentUntilItsOwnNodesOrTheParentsAboveThemChange) {
    // Members are created in the order written, so each can use the ones before it as parent. The
    // tree is top, holder, first, between, second in one line, with elsewhere and loose apart.
    struct Nodes {
        Handle<Node> elsewhere = Node::Create("elsewhere");
        Handle<Node> loose = Node::Create("loose", elsewhere);
        Handle<Node> holder = Node::Create("holder", Node::Create("top"));
        Handle<Node> first = Node::Create("first", holder);
        Handle<Node> between = Node::Create("between", first);
        Handle<Node> second = Node::Create("second", between);
    };
    const struct {
        const char* change;
        std::function<void(Nodes&)> make;
        bool current;
    } cases[] = {
        {"a node made elsewhere", [](Nodes& n) { Node::Create("new", n.elsewhere); }, true},
        {"a node destroyed elsewhere", [](Nodes& n) { DestroyImmediate(n.loose); }, true},
        {"a node moved elsewhere", [](Nodes& n) { n.loose->SetParent(nullptr); }, true},
        {"a child of a node above", [](Nodes& n) { Node::Create("garment", n.holder); }, true},
        {"a node above moved", [](Nodes& n) { n.holder->SetParent(n.elsewhere); }, false},
        {"a child of the batch's", [](Nodes& n) { Node::Create("tag", n.second); }, false},
        {"a node between moved", [](Nodes& n) { n.between->SetParent(n.holder); }, false},
        {"a node of the batch moved", [](Nodes& n) { n.second->SetParent(n.first); }, false},
        {"a node of the batch destroyed", [](Nodes& n) { DestroyImmediate(n.second); }, false},
        {"a node above destroyed", [](Nodes& n) { DestroyImmediate(n.holder->parent()); }, false},
    };
    for (const auto& c : cases) {
        Nodes nodes;
        const std::array<Node*, 1> above = {nodes.holder.get()};
        const NodeBatch batch({nodes.first.get(), nodes.between.get(), nodes.second.get()}, above);
        Node::Create("before the change", nodes.elsewhere);
        EXPECT_TRUE(batch.current()) << c.change;
        c.make(nodes);
        EXPECT_EQ(batch.current(), c.current) << c.change;
        // The answer must not change by asking.
        EXPECT_EQ(batch.current(), c.current) << c.change << ", asked again";
    }
}

TEST_F(SceneTest, WorldRotationsAndRevisionsFollowEveryChangeAbove) {
    const Handle<Node> top = Node::Create("top"), other = Node::Create("other");
    const Handle<Node> middle = Node::Create("middle", top);
    const Handle<Node> leaf = Node::Create("leaf", middle);
    other->setLocalEulerAngles({90, 0, 0});
    middle->setLocalEulerAngles({0, 0, 30});
    leaf->setLocalEulerAngles({0, 45, 0});
    // From the root down, as the rotations were always composed.
    const auto product = [&] {
        // Multiplies in one fixed order from the root. Grouping the factors otherwise could round
        // differently, and the checks below compare exactly.
        std::vector<const Node*> chain;
        for (const Node* at = leaf.get(); at; at = at->parent().get())
            chain.push_back(at);
        Quat rotation = chain.back()->localRotation();
        for (auto at = chain.rbegin() + 1; at != chain.rend(); ++at)
            rotation = rotation * (*at)->localRotation();
        return rotation;
    };
    EXPECT_EQ(leaf->rotation(), product());
    std::uint64_t revision = leaf->worldRevision();
    EXPECT_EQ(leaf->worldRevision(), revision);

    // Each way of changing what lies above the leaf: its own read afterwards is the product of the local rotations.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"a rotation two above",
         [&] {
             top->setLocalEulerAngles({0, 60, 0});
         }},
        {"a position above",
         [&] {
             // A move leaves the leaf's rotation as it was, yet its revision has to change.
             middle->setLocalPosition({1, 2, 3});
         }},
        {"another parent", [&] { middle->SetParent(other, false); }},
        {"transforms set together",
         [&] {
             // other is above the leaf only because the case before moved middle there, so the
             // order of the cases counts.
             const std::array<Node*, 1> nodes{other.get()};
             const std::array<LocalTransform, 1> transforms{LocalTransform{{0, 1, 0}, Euler(10, 20, 30), Vec3(2)}};
             Node::SetLocalTransforms(nodes, transforms);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        EXPECT_EQ(leaf->rotation(), product());
        EXPECT_NE(leaf->worldRevision(), revision);
        revision = leaf->worldRevision();
    }

    // A pose with another local rotation, worked out without setting it, is what setting it gives.
    const Quat turned = Euler(5, 15, 25);
    const auto [position, rotation] = leaf->WorldPoseWith(turned);
    EXPECT_EQ(leaf->rotation(), product());
    leaf->setLocalRotation(turned);
    EXPECT_EQ(position, leaf->position());
    EXPECT_EQ(rotation, leaf->rotation());
}

TEST_F(SceneTest, PathsAreFoundPastNamesakes) {
    const Handle<Node> root = Node::Create("root");
    Node::Create("arm", root);
    // The first arm is empty; the search has to go on to the second, which holds the hand.
    const Handle<Node> hand = Node::Create("hand", Node::Create("arm", root));
    hand->setTag("Grip");

    EXPECT_EQ(root->Find("arm/hand"), hand);
    EXPECT_EQ(Node::FindInScene("arm/hand"), hand);
    EXPECT_EQ(Node::FindWithTag("Grip"), hand);
    // Find starts at the direct children, and hand is one level further down.
    EXPECT_FALSE(root->Find("hand"));
    // A leading slash asks for a root, and arm is not one; without it the path may start further
    // down, as above.
    EXPECT_FALSE(Node::FindInScene("/arm"));

    hand->SetActive(false);
    // An inactive node is still found by its path from root, but not by a search of the scene.
    EXPECT_EQ(root->Find("arm/hand"), hand);
    EXPECT_FALSE(Node::FindInScene("hand"));
}

} // namespace
} // namespace engine
