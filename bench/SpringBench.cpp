// Steps the spring bones of the sample's ponytail, on "avatar-1" as the sample's server holds it, through to their
// world rotations, and a plain loop written for speed that does the same arithmetic on arrays of as many tips, many
// steps a turn each, turn by turn, in processor time of this thread. The avatar turns to and fro, so that the tips
// swing and meet the colliders. "ours/plain" should stay at or below 4, and "allocations" at 0. Without the target
// "sample" a chain of the same make is built here, and "sample" reads 0; "tip gap" is how far the two end apart, in
// metres.

#include "avatar/AvatarEx.h"
#include "bench/SampleFolder.h"
#include "bench/Stopwatch.h"
#include "engine/base/NameHash.h"
#include "engine/frame/Engine.h"
#include "engine/scene/Node.h"
#include "hair/SpringBone.h"
#include "hair/SpringManagerData.h"
#include "tests/support/Allocations.h"
#include "tools/scene/SampleScene.h"
#include "wardrobe/ECAvatarManager.h"

#include <array>
#include <filesystem>
#include <memory>
#include <unordered_map>

namespace {

using namespace SpringDynamics;

namespace fs = std::filesystem;

// Without the sample, a ponytail of five bones of 4 cm down the back of the head, each meeting the head, neck, shoulder
// and chest.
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

/// The bones that the benchmark steps, and the node that it turns.
class SpringRig {
public:
    virtual ~SpringRig() = default;
    virtual Handle<SpringManager> manager() const = 0;
    virtual Handle<Node> turned() const = 0;
};

/// The bench's own chain, when the sample is not built.
class SpringChain final : public SpringRig {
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

    Handle<SpringManager> manager() const override { return m_manager; }
    Handle<Node> turned() const override { return m_head; }

private:
    engine::Engine m_engine{{}};
    Handle<Node> m_head;
    BoneMap m_hairBones, m_bodyBones;
    Handle<SpringManager> m_manager;
};

struct Scratch : SampleScratch {
    Scratch() : SampleScratch(SampleFolder() / "server", "spring-bench") {}
};

/// "avatar-1" on screen, the spring manager of its hair found on its holder.
class SampleRig final : private Scratch, public SampleScene, public SpringRig {
public:
    SampleRig() : SampleScene({.package = SampleFolder() / "package", .serverData = server(), .moduleData = data()}) {
        const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
        if (!avatar)
            throw std::runtime_error("the sample's avatar is not shown");
        m_holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
        for (const Handle<SpringManager>& manager : m_holder->GetComponentsInChildren<SpringManager>(true))
            if (!m_manager || manager->springBones().size() > m_manager->springBones().size())
                m_manager = manager;
        if (!m_manager)
            throw std::runtime_error("the sample's hair has no spring bones");
    }

    Handle<SpringManager> manager() const override { return m_manager; }
    Handle<Node> turned() const override { return m_holder; }

private:
    Handle<Node> m_holder;
    Handle<SpringManager> m_manager;
};

/// The head, or the avatar, turns to and fro about its place, so that the tips swing and meet the colliders.
Quat TurnAt(int step) {
    return engine::AngleAxis(40 * std::sin(static_cast<float>(step) * 0.05f), engine::kUp);
}

/// Turns the rig and steps its bones, as the manager does, each through to its world rotation.
class OurSteps {
public:
    explicit OurSteps(const SpringRig& rig)
        : m_manager(rig.manager()), m_turned(rig.turned()), m_rotation(m_turned->rotation()) {}

    float Step() {
        m_turned->setRotation(TurnAt(++m_step) * m_rotation);
        float sum = 0;
        m_manager->Step();
        for (const Handle<SpringBone>& bone : m_manager->springBones())
            sum += bone->node()->rotation().x;
        return sum;
    }

private:
    Handle<SpringManager> m_manager;
    Handle<Node> m_turned;
    Quat m_rotation;
    int m_step = 0;
};

/// The same bones as arrays, read before the first step: each bone's parent among them (or a fixed frame that turns
/// with the rig), its rest rotation and offset in its parent's frame, its pull and tip, and the colliders' places.
class PlainSteps {
public:
    explicit PlainSteps(const SpringRig& rig) {
        const Node& turned = *rig.turned();
        m_pivot = turned.position();
        const std::vector<Handle<SpringBone>>& bones = rig.manager()->springBones();
        std::unordered_map<const Node*, int> index;
        std::unordered_map<const VNCollider*, int> colliderIndex;
        for (const Handle<SpringBone>& bone : bones) {
            const Node& node = *bone->node();
            const Node& parent = *node.parent();
            Bone plain;
            const auto found = index.find(&parent);
            plain.parent = found == index.end() ? -1 : found->second;
            // A fixed parent's frame is kept in the world and turned about the pivot.
            const Quat parentRotation = parent.rotation();
            plain.frameRotation = parentRotation;
            plain.framePosition = parent.position();
            plain.restRotation = bone->restLocalRotation();
            plain.offset = glm::inverse(parentRotation) * (node.position() - parent.position());
            plain.axis = bone->boneAxis;
            plain.length = bone->segmentLength();
            plain.stiffness = bone->stiffnessForce * bone->stiffnessForceScale;
            plain.drag = bone->dragForce;
            plain.gravity = bone->gravityForce * bone->gravityForceScale;
            plain.force = bone->springForce * bone->springForceScale;
            plain.radius = bone->radius;
            plain.tip = bone->tip().current;
            plain.previous = bone->tip().previous;
            plain.firstCollider = int(m_bonesColliders.size());
            for (const Handle<VNCollider>& collider : bone->colliders) {
                const std::optional<SpringColliderShape> shape = ShapeInWorld(collider);
                if (!shape)
                    continue;
                const auto [at, added] = colliderIndex.emplace(collider.get(), int(m_restColliders.size()));
                if (added) {
                    m_restColliders.push_back(*shape);
                    m_collidersTurn.push_back(Below(*collider->node(), turned));
                }
                m_bonesColliders.push_back(at->second);
            }
            plain.colliderCount = int(m_bonesColliders.size()) - plain.firstCollider;
            index[&node] = int(m_bones.size());
            m_bones.push_back(plain);
        }
        m_colliders = m_restColliders;
        m_rotations.resize(m_bones.size());
        m_positions.resize(m_bones.size());
    }

    float Step() {
        const Quat turn = TurnAt(++m_step);
        for (std::size_t c = 0; c < m_colliders.size(); ++c) {
            if (!m_collidersTurn[c])
                continue;
            m_colliders[c].centre = m_pivot + turn * (m_restColliders[c].centre - m_pivot);
            m_colliders[c].axis = turn * m_restColliders[c].axis;
        }
        float sum = 0;
        for (std::size_t i = 0; i < m_bones.size(); ++i) {
            Bone& b = m_bones[i];
            Quat parentRotation;
            Vec3 position;
            if (b.parent < 0) {
                parentRotation = turn * b.frameRotation;
                position = m_pivot + turn * (b.framePosition - m_pivot) + parentRotation * b.offset;
            } else {
                parentRotation = m_rotations[b.parent];
                position = m_positions[b.parent] + parentRotation * b.offset;
            }
            const Quat rest = parentRotation * b.restRotation;
            const Vec3 axis = rest * b.axis;
            // Verlet with the pulls, then the length rule.
            const Vec3 force = axis * b.stiffness + (b.previous - b.tip) * b.drag + b.force + Vec3(0, -b.gravity, 0);
            const Vec3 moved = b.tip + (b.tip - b.previous) + force;
            b.previous = b.tip;
            b.tip = position + ToLength(moved - position, b.length);
            // Out of each sphere and capsule, back to the length.
            for (int k = 0; k < b.colliderCount; ++k) {
                const SpringColliderShape& c = m_colliders[m_bonesColliders[b.firstCollider + k]];
                Vec3 point = c.centre;
                if (c.capsule) {
                    const float t = glm::dot(c.axis, b.tip - c.centre);
                    if (std::abs(t) >= c.halfHeight + b.radius)
                        continue;
                    const float straight = c.halfHeight - c.radius;
                    point += c.axis * (std::abs(t) <= straight ? t : (t > 0 ? straight : -straight));
                }
                const float reach = b.radius + c.radius;
                const Vec3 away = b.tip - point;
                const float distance2 = glm::dot(away, away);
                if (distance2 >= reach * reach)
                    continue;
                b.tip = position + ToLength(point + ToLength(away, reach) - position, b.length);
            }
            // Aim the rest pose at the tip.
            const Vec3 from = glm::normalize(axis);
            const Vec3 to = ToLength(b.tip - position, 1);
            const float cosine = glm::dot(from, to);
            const Quat aim = cosine < -1 + 1e-6f || to == Vec3(0)
                                 ? engine::FromToRotation(from, to)
                                 : glm::normalize(Quat(1 + cosine, glm::cross(from, to)));
            m_rotations[i] = aim * rest;
            m_positions[i] = position;
            sum += m_rotations[i].x;
        }
        return sum;
    }

    /// How far the tips lie from the rig's after as many steps.
    float GapTo(const SpringRig& rig) const {
        float gap = 0;
        const std::vector<Handle<SpringBone>>& bones = rig.manager()->springBones();
        for (std::size_t i = 0; i < m_bones.size(); ++i)
            gap = std::max(gap, glm::distance(m_bones[i].tip, bones[i]->tip().current));
        return gap;
    }

    std::size_t size() const { return m_bones.size(); }

private:
    struct Bone {
        int parent = -1;
        Quat frameRotation = engine::kNoRotation;
        Vec3 framePosition{0};
        Quat restRotation = engine::kNoRotation;
        Vec3 offset{0};
        Vec3 axis{0};
        float length = 0, stiffness = 0, drag = 0, gravity = 0, radius = 0;
        Vec3 force{0};
        Vec3 tip{0}, previous{0};
        int firstCollider = 0, colliderCount = 0;
    };

    static bool Below(const Node& node, const Node& ancestor) {
        for (const Node* at = &node; at; at = at->parent().get())
            if (at == &ancestor)
                return true;
        return false;
    }

    static Vec3 ToLength(Vec3 v, float length) {
        const float squared = glm::dot(v, v);
        return squared > 0 ? v * (length / std::sqrt(squared)) : Vec3(0);
    }

    Vec3 m_pivot{0};
    std::vector<Bone> m_bones;
    std::vector<SpringColliderShape> m_restColliders, m_colliders;
    std::vector<int> m_bonesColliders;
    /// Whether each collider lies on the turned node, and so turns with it.
    std::vector<bool> m_collidersTurn;
    std::vector<Quat> m_rotations;
    std::vector<Vec3> m_positions;
    int m_step = 0;
};

void SpringStep(benchmark::State& state) {
    const bool sample = fs::exists(SampleFolder() / "package");
    const std::unique_ptr<SpringRig> rig =
        sample ? std::unique_ptr<SpringRig>(std::make_unique<SampleRig>()) : std::make_unique<SpringChain>();
    OurSteps ours(*rig);
    PlainSteps plain(*rig);
    double oursSeconds = 0;
    double baseline = 0;
    std::size_t allocations = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        const std::size_t before = test::Allocations::Count();
        oursSeconds += ThreadSecondsOf(kStepsPerTurn, [&] { return ours.Step(); });
        allocations += test::Allocations::Count() - before;
        baseline += ThreadSecondsOf(kStepsPerTurn, [&] { return plain.Step(); });
    }
    const double bones = static_cast<double>(state.iterations()) * kStepsPerTurn * double(plain.size());
    state.counters["ours/plain"] = oursSeconds / baseline;
    state.counters["ours ns/bone"] = oursSeconds / bones * 1e9;
    state.counters["plain ns/bone"] = baseline / bones * 1e9;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["bones"] = double(plain.size());
    state.counters["tip gap"] = plain.GapTo(*rig);
    state.counters["sample"] = sample ? 1 : 0;
}
BENCHMARK(SpringStep)->Unit(benchmark::kMicrosecond);

} // namespace
