// Steps the spring bones of a hair like the sample's ponytail through to their world rotations, with the spring
// manager's bones on the engine's nodes, and with a plain loop that does the same arithmetic on arrays, many steps a
// turn each, turn by turn, in processor time of this thread. "ours/plain" should stay at or below 4, and
// "allocations" at 0.

#include "bench/Stopwatch.h"
#include "engine/base/NameHash.h"
#include "engine/frame/Engine.h"
#include "engine/scene/Node.h"
#include "hair/SpringBone.h"
#include "hair/SpringManagerData.h"
#include "tests/support/Allocations.h"

#include <array>

namespace {

using namespace SpringDynamics;

// The ponytail: five bones of 4 cm down the back of the head, each meeting the head, neck, shoulder and chest.
constexpr int kBones = 5;
constexpr int kColliders = 4;
constexpr int kStepsPerTurn = 256;
constexpr float kLength = 0.04f;
constexpr float kTipRadius = 0.02f;

/// A sphere, then capsules along x, y and z, round the chain.
struct ColliderPlace {
    Vec3 position;
    Vec3 scale;
    float radius;
    float height;
};
constexpr std::array<ColliderPlace, kColliders> kPlaces{{{{0, 1.62f, 0.01f}, {1, 1, 1}, 0.09f, 0},
                                                         {{0, 1.48f, -0.02f}, {1, 1, 1}, 0.05f, 0.18f},
                                                         {{0, 1.40f, -0.04f}, {1, 1.1f, 1}, 0.06f, 0.38f},
                                                         {{0, 1.30f, -0.02f}, {1, 1, 1}, 0.11f, 0.3f}}};

/// The head turns to and fro, so that the tips swing and meet the colliders.
Quat TurnAt(int step) {
    return engine::AngleAxis(40 * std::sin(static_cast<float>(step) * 0.05f), engine::kUp);
}

class SpringChain {
public:
    SpringChain() {
        m_head = Node::Create("Head");
        Handle<Node> parent = Node::Create("Hair", m_head);
        parent->setLocalPosition({0, 1.53f, -0.09f});
        for (int i = 0; i <= kBones; ++i) {
            const Handle<Node> bone = Node::Create(fmt::format("Tail{}", i), parent);
            bone->setLocalPosition(i == 0 ? Vec3(0) : Vec3(-kLength, 0, 0));
            // Each bone's −x points down and a little back.
            if (i == 0)
                bone->setLocalRotation(engine::FromToRotation({-1, 0, 0}, glm::normalize(Vec3(0, -1, -0.1f))));
            m_hairBones[engine::NameHash(bone->name())] = bone;
            parent = bone;
        }
        auto settings = std::make_shared<SpringManagerData>();
        std::vector<std::int32_t> colliders;
        for (int c = 0; c < kColliders; ++c) {
            const Handle<Node> body = Node::Create(fmt::format("Body{}", c));
            body->setLocalPosition(kPlaces[c].position);
            body->setLocalScale(kPlaces[c].scale);
            if (c == 0) {
                body->AddComponent<VNSphereCollider>()->radius = kPlaces[c].radius;
            } else {
                const Handle<VNCapsuleCollider> capsule = body->AddComponent<VNCapsuleCollider>();
                capsule->radius = kPlaces[c].radius;
                capsule->height = kPlaces[c].height;
                capsule->direction = c - 1;
            }
            m_bodyBones[engine::NameHash(body->name())] = body;
            colliders.push_back(engine::NameHash(body->name()));
        }
        for (int i = 0; i < kBones; ++i)
            settings->bones.push_back({.boneNameHash = engine::NameHash(fmt::format("Tail{}", i)),
                                       .radius = kTipRadius,
                                       .colliders = colliders});
        settings->stiffnessForce = 0.006f;
        settings->dragForce = 0.25f;
        settings->gravityForce = 0.002f;
        m_manager = SetupSpringBones(settings, Node::Create("Holder"), m_hairBones, m_bodyBones);
        m_engine.Frame(1.0f / 60);
    }

    const std::vector<Handle<SpringBone>>& bones() const { return m_manager->springBones(); }
    Handle<Node> head() const { return m_head; }

    float Step() {
        m_head->setLocalRotation(TurnAt(++m_step));
        float sum = 0;
        for (const Handle<SpringBone>& bone : m_manager->springBones())
            bone->UpdateSpring(m_manager);
        for (const Handle<SpringBone>& bone : m_manager->springBones())
            sum += bone->node()->rotation().x;
        return sum;
    }

private:
    engine::Engine m_engine{{}};
    Handle<Node> m_head;
    BoneMap m_hairBones, m_bodyBones;
    Handle<SpringManager> m_manager;
    int m_step = 0;
};

/// The same bones as arrays: rest rotations and offsets, tips, and the colliders' places.
class PlainChain {
public:
    explicit PlainChain(const SpringChain& chain) {
        const auto& bones = chain.bones();
        const Node& root = *bones.front()->node()->parent();
        m_rootRotation = root.rotation();
        m_rootPosition = root.position();
        for (int i = 0; i < kBones; ++i) {
            const Node& bone = *bones[i]->node();
            m_restRotation[i] = bone.localRotation();
            m_offset[i] = bone.localPosition();
            m_tips[i] = bones[i]->tip();
        }
    }

    float Step() {
        const Quat turn = TurnAt(++m_step);
        Quat parentRotation = turn * m_rootRotation;
        Vec3 position = turn * m_rootPosition;
        float sum = 0;
        for (int i = 0; i < kBones; ++i) {
            position += parentRotation * m_offset[i];
            const Quat rest = parentRotation * m_restRotation[i];
            const Vec3 axis = rest * Vec3(-1, 0, 0);
            MoveTip(m_tips[i], position,
                    {.restAxis = axis, .length = kLength, .stiffness = 0.006f, .drag = 0.25f, .gravity = 0.002f});
            for (int c = 0; c < kColliders; ++c)
                CollideTip(m_tips[i].current, position, kLength, kTipRadius, Shape(c));
            const Quat world = AimAtTip(m_tips[i].current, position, axis, rest);
            // The next bone hangs from this one as it now lies.
            parentRotation = world;
            sum += world.x;
        }
        return sum;
    }

private:
    static SpringColliderShape Shape(int c) {
        const ColliderPlace& place = kPlaces[c];
        if (c == 0)
            return {.centre = place.position,
                    .radius = place.radius * std::max({place.scale.x, place.scale.y, place.scale.z})};
        const int axis = c - 1;
        Vec3 direction(0);
        direction[axis] = 1;
        const float others = std::max(place.scale[(axis + 1) % 3], place.scale[(axis + 2) % 3]);
        return {.capsule = true,
                .centre = place.position,
                .axis = direction,
                .halfHeight = place.height * place.scale[axis] * 0.5f,
                .radius = place.radius * others};
    }

    Quat m_rootRotation = engine::kNoRotation;
    Vec3 m_rootPosition{0};
    std::array<Quat, kBones> m_restRotation{};
    std::array<Vec3, kBones> m_offset{};
    std::array<SpringTip, kBones> m_tips{};
    int m_step = 0;
};

void SpringStep(benchmark::State& state) {
    SpringChain chain;
    PlainChain plain(chain);
    double ours = 0;
    double baseline = 0;
    std::size_t allocations = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        const std::size_t before = test::Allocations::Count();
        ours += ThreadSecondsOf(kStepsPerTurn, [&] { return chain.Step(); });
        allocations += test::Allocations::Count() - before;
        baseline += ThreadSecondsOf(kStepsPerTurn, [&] { return plain.Step(); });
    }
    const double bones = static_cast<double>(state.iterations()) * kStepsPerTurn * kBones;
    state.counters["ours/plain"] = ours / baseline;
    state.counters["ours ns/bone"] = ours / bones * 1e9;
    state.counters["plain ns/bone"] = baseline / bones * 1e9;
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(SpringStep)->Unit(benchmark::kMicrosecond);

} // namespace
