/*
 * Turns the motion of a body into shader constants each frame and runs a fixed chain of compute
 * kernels that ends in skinned hair vertices. DoUpdate measures how the body moved and turned,
 * picks a warp, silent or normal frame, and hands over to Step, which refreshes wind, constants
 * and colliders before dispatching. Initialize or Bind must come first, because bones, colliders
 * and strand buffers are reached through the bound component. The wind record reports back through
 * a callback, whose values wait in members until the next step. The free functions hold the
 * collider, yaw and wind arithmetic and touch no simulation state.
 */
#include "avatar/spring/SpringHairSimulation.h"

#include "avatar/BoneHashNameHelper.h"
#include "avatar/spring/SpringHair.h"
#include "content/assets/BasicResourceBundle.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "engine/base/Error.h"
#include "engine/base/Time.h"
#include "engine/scene/Node.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringColliders.h"

#include <algorithm>
#include <cmath>

namespace SpringDynamics {

namespace {

constexpr const char* kShaderName = "ZIZ/Base/SpringHair/Simulation";

// Copies by member because the Quat constructor takes w first, while the shader vector is filled
// x, y, z, w.
Vec4 ToVector(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}

// The resource bundle is asked first; the engine-wide lookup by the same name serves when there is
// no bundle or it yields nothing.
Handle<engine::ComputeShader> LoadSimulationShader() {
    const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
    Handle<engine::ComputeShader> shader = bundle ? bundle->LoadComputeShader(kShaderName) : nullptr;
    return shader ? shader : engine::ComputeShader::Find(kShaderName);
}

/// The wind record's callback. The record is shared with the hair data and may outlive the simulation.
struct WindListener {
    // Points at a small heap cell holding the simulation's address, not at the simulation, which a
    // unique_ptr owns. Once m_self is reset, lock() gives null and a late wind call does nothing.
    std::weak_ptr<SpringHairSimulation*> self;
    void operator()(Vec3 force, float strength, Vec3 direction) const {
        if (const auto simulation = self.lock())
            (*simulation)->UpdateWindValue(force, strength, direction);
    }
};

// Maps the slot to a bone name hash and the hash to a node. A bone that is absent or null in the
// map is replaced by the component's own node, so callers get a usable transform for an incomplete
// skeleton.
Handle<Node> BodyBone(const SpringHair& hair, int slot) {
    const std::int32_t hash = BoneHashNameHelper::boneHashNameTable()[slot];
    const auto found = hair.bodyBoneMap.find(hash);
    if (found != hair.bodyBoneMap.end() && found->second)
        return found->second;
    return hair.node();
}

/// The per-bone and per-vertex kernels run 64 to a group: on the software driver a group of one thread costs nearly
/// as much as a group of its vector width.
int Groups(int threads) {
    // Rounds up so that a partly filled last group still runs: 64 threads give 1 group, 65 give 2,
    // and 0 gives 0, which Dispatch skips.
    return (threads + SpringHairSimulation::kThreadGroupSize - 1) / SpringHairSimulation::kThreadGroupSize;
}

} // namespace

// A sphere keeps `half` at 0, so both ends fall on its centre and it becomes a capsule of no
// length. A shape of kind Other collapses to a point of zero radius at its node's origin.
SpringHairCollider MakeSpringHairCollider(const SpringHairColliderShape& shape) {
    float radius = 0;
    float half = 0;
    Vec3 center{0};
    Vec3 axis{1, 0, 0};
    if (shape.kind == SpringHairColliderShape::Kind::Capsule) {
        radius = shape.radius;
        // The height includes both round caps. With height 2 and radius 0.5 this is 0.5, so the
        // ends lie 1 apart and the caps bring the whole back to 2.
        half = shape.height * 0.5f - shape.radius;
        axis = shape.direction == 1 ? Vec3(0, 1, 0) : shape.direction == 2 ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        center = shape.center;
    } else if (shape.kind == SpringHairColliderShape::Kind::Sphere) {
        radius = shape.radius;
        center = shape.center;
    }
    // The ends go through the full matrix, so the node's scale changes the distance between them
    // even though the radius stays as given.
    const Vec3 p1 = engine::TransformPoint(shape.localToWorld, center + axis * half);
    const Vec3 p2 = engine::TransformPoint(shape.localToWorld, center - axis * half);
    return {Vec4(p1, radius), Vec4(p2, radius * radius), Vec4(shape.damp, 0, 0, 0)};
}

// A selection sort, cheap enough for so few entries. The two spans must not overlap, since `out`
// is written while `colliders` is still being read. When `out` is shorter than the input, only
// that many leading colliders are considered.
int SortSpringHairColliders(std::span<const SpringHairCollider> colliders, std::span<SpringHairCollider> out) {
    const int count = static_cast<int>(std::min(colliders.size(), out.size()));
    std::array<bool, SpringHairSimulation::kMaxColliderCount> taken{};
    // The highest point of the swept shape: ends at y 1.0 and 1.4 with radius 0.1 give 1.5.
    auto top = [&](int i) {
        return colliders[i].center1AndRadius.w +
               std::max(colliders[i].center1AndRadius.y, colliders[i].center2AndRadiusSquared.y);
    };
    for (int k = 0; k < count && k < SpringHairSimulation::kMaxColliderCount; ++k) {
        int lowest = -1;
        // The strict comparison keeps colliders with equal tops in their input order. Because k
        // stays below count, an untaken entry remains and `lowest` never stays at -1.
        for (int i = 0; i < count; ++i)
            if (!taken[i] && (lowest < 0 || top(i) < top(lowest)))
                lowest = i;
        taken[lowest] = true;
        out[k] = colliders[lowest];
    }
    return std::min(count, SpringHairSimulation::kMaxColliderCount);
}

// fmod leaves a value strictly between -360 and 360, so one correction is enough. From 350 to 10
// the raw change of -340 becomes 20, and from 10 to 350 it becomes -20. A change of exactly -180
// is reported as 180.
float WrapYawChange(float from, float to) {
    float change = std::fmod(to - from, 360.0f);
    if (change > 180)
        change -= 360;
    else if (change <= -180)
        change += 360;
    return change;
}

// Works from a fixed unit vector in the xz plane: the cross product with the normalised wind gives
// the axis and sine of a rotation `q`, which is then applied to four tilted copies of that vector.
// Rotations keep length, so a magnitude of 5 gives four vectors of length 5.
std::array<Vec4, 4> SpringHairWindVectors(const Vec3& windDirection, float magnitude, float w) {
    const float length = glm::length(windDirection);
    // A zero wind direction stays zero instead of dividing by its length; the cross product is
    // then zero too and `q` remains the identity.
    const Vec3 n = length > 0 ? windDirection / length : Vec3(0);
    const Vec3 base(0.5403023f, 0, 0.84147096f);
    const Vec3 c = glm::cross(base, n);
    Quat q(1, 0, 0, 0);
    const float cLength = glm::length(c);
    // Rounding can lift the length just above 1, where asin would return NaN, hence the clamp.
    const float alpha = std::asin(std::clamp(cLength, 0.0f, 1.0f));
    // Below this angle the axis is too short to normalise reliably, and at zero length it would
    // divide by zero, so the identity is kept.
    if (alpha > 0.001f)
        q = glm::angleAxis(alpha, c / cLength);
    const std::array<Vec3, 4> axes{Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
    std::array<Vec4, 4> result{};
    // The product applies the 40 degree tilt first and `q` second, so swapping the factors would
    // give other vectors.
    for (int k = 0; k < 4; ++k)
        result[k] = Vec4(magnitude * ((q * glm::angleAxis(glm::radians(40.0f), axes[k])) * base), w);
    return result;
}

SpringHairSimulation::SpringHairSimulation() = default;

SpringHairSimulation::~SpringHairSimulation() {
    Clear();
}

// The component's runtime data must be in place before this call. Binding comes before the wind
// check, so the failing path hibernates again before it throws. With no strand bones it returns
// after hooking up the wind but before loading the shader or creating the collider buffer.
void SpringHairSimulation::Initialize(const Handle<SpringHair>& hair) {
    Bind(hair);
    // Makes the next step run the full initialising kernel instead of the per-frame one.
    m_firstUpdated = false;
    std::shared_ptr<RandomWindBase> wind = hair->hairData() ? hair->hairData()->randomWindData() : nullptr;
    if (!wind) {
        Hibernate();
        throw engine::NullReferenceError("SpringHairSimulation.Initialize: the hair has no wind settings");
    }
    m_randomWind = std::move(wind);
    // A new cell at each call expires listeners made from an earlier one. The record has room for
    // one callback, so this assignment also displaces whichever simulation was listening before.
    m_self = std::make_shared<SpringHairSimulation*>(this);
    m_randomWind->callback = WindListener{m_self};
    const SpringHair::RuntimeData* data = hair->runtimeData();
    if (!data || data->numOfTotalStrandBones == 0)
        return;

    m_shader = LoadSimulationShader();
    const engine::ComputeShader& shader = Require(m_shader, kShaderName);
    m_kernels = {shader.FindKernel("InitializeData"),           shader.FindKernel("InitializeFrameData"),
                 shader.FindKernel("GlobalShapeConstraints"),   shader.FindKernel("LengthAndLocalShapeConstraints"),
                 shader.FindKernel("InterpolateBonePoses"),     shader.FindKernel("BuildBoneMatrixes"),
                 shader.FindKernel("StreamOutSkinMeshVertices")};
    // Whole strands that fit in one group of 64 threads: a longest strand of 20 bones gives 3. The
    // max avoids dividing by zero.
    m_numOfStrandsPerThreadGroup = kThreadGroupSize / std::max(data->maxNumOfBonesPerStrand, 1);
    m_collidersGathered = {};
    m_collidersCache = {};
    m_collidersBuffer = engine::Create<engine::ComputeBuffer>(kMaxColliderCount, int(sizeof(SpringHairCollider)));
    m_collidersBuffer->SetData(m_collidersCache);
}

// Needs a live component. The collider list is copied, so later changes to the component's list
// are not seen until the next bind. Motion history such as the last body position is left as it
// was.
void SpringHairSimulation::Bind(const Handle<SpringHair>& hair) {
    m_hair = hair;
    using namespace BoneHashNameHelper;
    m_bodyTransform = BodyBone(*hair, Hips);
    m_headLineTransform = BodyBone(*hair, HeadLine);
    m_headCrash1Transform = BodyBone(*hair, 82);
    colliders = hair->hairColliders;
}

// DoUpdate returns at once after this, because m_hair is empty. The wind callback stays installed,
// so wind values can still arrive.
void SpringHairSimulation::Hibernate() {
    m_hair = {};
    m_bodyTransform = {};
    m_headLineTransform = {};
    m_headCrash1Transform = {};
    colliders.clear();
}

void SpringHairSimulation::Clear() {
    Hibernate();
    m_collidersBuffer.Reset();
    if (m_randomWind) {
        // Another simulation may have taken over the shared record since, so the callback is
        // removed only if its cell is this simulation's own. This has to happen before m_self is
        // reset, or the comparison would fail.
        const auto* listener = m_randomWind->callback.target<WindListener>();
        if (listener && listener->self.lock() == m_self)
            m_randomWind->callback = nullptr;
    }
    m_self.reset();
}

// Only stores the values; SimulateWind turns them into vectors at the next step. Until a first
// call, the wind blows along +x with magnitude 5.
void SpringHairSimulation::UpdateWindValue(const Vec3& /*windForce*/, float windStrength, const Vec3& windDirection) {
    m_windDirection = windDirection;
    m_windMagnitude = windStrength;
}

void SpringHairSimulation::DoUpdate(float deltaTime) {
    if (!m_hair || !m_hair->runtimeData() || m_hair->runtimeData()->numOfTotalStrandBones == 0 || !m_shader)
        return;
    // Keeps the speed divisions below finite when no time has passed. Step still receives the
    // unmodified deltaTime.
    const float d = std::max(deltaTime, 1e-6f);
    const Handle<Node> shoulder = m_hair->shoulderBone() ? m_hair->shoulderBone() : m_hair->node();
    Vec3 forward = shoulder->forward();
    // Only the heading matters; a shoulder node pointing straight up or down yields a zero
    // direction.
    forward.y = 0;
    const float forwardLength = glm::length(forward);
    m_bodyDirection = forwardLength > 0 ? Vec4(forward / forwardLength, 0) : Vec4(0);

    const Handle<Node> body = m_bodyTransform ? m_bodyTransform : m_hair->node();
    const Vec3 bodyPos = body->position();
    // Height is left out, so a purely vertical move adds no speed and does not count as a warp.
    const Vec3 moved(bodyPos.x - m_lastFrameBodyPos.x, 0, bodyPos.z - m_lastFrameBodyPos.z);
    const Vec3 velocity = moved / d;
    const float speed = glm::length(velocity);
    m_bodyMoveXZVelocity = speed > 0.00001f ? Vec4(velocity, speed) : Vec4(0, 0, 0, speed);
    m_lastFrameBodyPos = bodyPos;

    const float yaw = body->eulerAngles().y;
    const float yawSpeed = WrapYawChange(m_lastFrameBodyRotateY, yaw) / d;
    // Notes the moment a turn faster than 1 degree per second ends, from which SetConstants fades
    // the sway back in. It must run before m_bodyRotateYSpeed is overwritten, since it compares
    // the previous frame's speed with the new one.
    if (m_bodyRotateYSpeed > 1 && !(yawSpeed > 1))
        m_bodyRotateStopTime = engine::Time::time();
    m_lastFrameBodyRotateY = yaw;
    m_bodyRotateYSpeed = yawSpeed;

    // A horizontal move of more than 1 unit in one frame is taken as a jump: the strands are set
    // up anew rather than dragged along. The last position starts at the origin, so a body farther
    // out than that warps on its first frame.
    if (glm::dot(moved, moved) > 1) {
        m_isWarping = true;
        Step(deltaTime);
        m_isWarping = false;
    } else if (m_remainSilentFrameCount >= 1) {
        // During the silent frames the motion values are zeroed and the strands reset each time,
        // so the kernels see a body at rest. Warp frames do not use up this count.
        --m_remainSilentFrameCount;
        m_lastFrameBodyPos = bodyPos;
        m_bodyRotateYSpeed = 0;
        m_lastFrameBodyRotateY = yaw;
        m_bodyMoveXZVelocity = Vec4(0);
        m_bodyMoveDist = Vec4(0);
        m_lastSimulateBodyPos = bodyPos;
        m_isWarping = true;
        Step(deltaTime);
        m_isWarping = false;
    } else {
        // Unlike `moved`, this keeps the vertical part, and it is measured from
        // m_lastSimulateBodyPos.
        m_bodyMoveDist = Vec4(bodyPos - m_lastSimulateBodyPos, 0);
        m_lastSimulateBodyPos = bodyPos;
        Step(deltaTime);
        // Set after the step, so the first normal step still runs the initialising kernel,
        // followed by the shape constraints.
        m_firstUpdated = true;
    }
}

// Wind comes before the constants that carry it, and the constants before the dispatches that read
// them. A warping step skips both shape constraints but still interpolates and skins, so the
// output vertices follow on every step.
void SpringHairSimulation::Step(float frameTime) {
    SimulateWind(frameTime);
    SetConstants(frameTime);
    const SpringHair::RuntimeData& data = *m_hair->runtimeData();
    const bool initialize = m_isWarping || !m_firstUpdated;
    const int first = initialize ? m_kernels.initialize : m_kernels.initializeFrame;
    SetBuffers(first);
    // Initialising covers all strand bones, 64 to a group, while the per-frame kernel gets a
    // single group.
    Dispatch(first, initialize ? Groups(data.numOfTotalStrandBones) : 1);
    if (!m_isWarping && doGlobalShapeConstraints) {
        SetBuffers(m_kernels.globalShape);
        Dispatch(m_kernels.globalShape,
                 (data.numOfTotalStrands * data.maxNumOfBonesPerStrand + kThreadGroupSize - 1) / kThreadGroupSize);
    }
    if (!m_isWarping && doLocalShapeConstraints) {
        SetBuffers(m_kernels.localShape);
        // One group per strand here, unlike the dispatches sized by bones.
        Dispatch(m_kernels.localShape, data.numOfTotalStrands);
    }
    DoBonePoseInterpolation();
    DoHairMeshSkinning();
}

void SpringHairSimulation::Dispatch(int kernel, int groups) {
    if (groups > 0)
        m_shader->Dispatch(kernel, groups);
}

// Relies on the order of the Slot enum: everything from StrandInfos through RuntimeInertias is
// bound, and the unnamed slot and mesh slots come after. A slot inserted before RuntimeInertias
// would be bound here as well.
void SpringHairSimulation::SetBuffers(int kernel) {
    const SpringHair::RuntimeData& data = *m_hair->runtimeData();
    const auto& names = SpringHair::BufferNames();
    for (int slot = 0; slot <= SpringHair::RuntimeInertias; ++slot)
        m_shader->SetBuffer(kernel, names[slot], data.buffers[slot]);
    m_shader->SetBuffer(kernel, "g_Colliders", m_collidersBuffer);
}

// The record is updated first, so a value it delivers through the callback during that call
// already shapes this step's vectors. The frame count travels in their w.
void SpringHairSimulation::SimulateWind(float deltaTime) {
    if (m_randomWind)
        m_randomWind->DoUpdate(deltaTime);
    m_windForces = SpringHairWindVectors(m_windDirection, m_windMagnitude, float(engine::Time::frameCount()));
}

void SpringHairSimulation::SetConstants(float frameTime) {
    engine::ComputeShader& shader = *m_shader;
    const Node& model = *m_hair->node();
    const Handle<Node> headLine = m_headLineTransform ? m_headLineTransform : m_hair->node();
    const Handle<Node> crash = m_headCrash1Transform ? m_headCrash1Transform : m_hair->node();
    shader.SetMatrix("g_InverseModelTransformForHead", model.worldToLocalMatrix());
    shader.SetMatrix("g_ModelTransformForHead", model.localToWorldMatrix());
    shader.SetMatrix("g_Head_crash1_Matrix", crash->localToWorldMatrix());
    shader.SetMatrix("g_HairRootMatrix", headLine->localToWorldMatrix());
    shader.SetVector("g_HairRootRotation", ToVector(headLine->rotation()));
    shader.SetVector("g_HairRootScale", Vec4(headLine->lossyScale(), 1));
    shader.SetMatrix("g_HairRootInverseMatrix", headLine->worldToLocalMatrix());
    shader.SetVector("g_Wind", m_windForces[0]);
    shader.SetVector("g_Wind1", m_windForces[1]);
    shader.SetVector("g_Wind2", m_windForces[2]);
    shader.SetVector("g_Wind3", m_windForces[3]);
    shader.SetFloat("g_BodyRotateYSpeed", m_bodyRotateYSpeed);
    shader.SetVector("g_BodyMoveXZVelocity", m_bodyMoveXZVelocity);
    shader.SetVector("g_BodyDirection", m_bodyDirection);
    shader.SetVector("g_BodyMoveDist", m_bodyMoveDist);

    // The sway factor is 0 during a fast turn and 1 otherwise, with a ramp after the turn stops:
    // with a fade time of 1, a quarter second after the stop gives 0.25. A fade time of 0 fails
    // the comparison once the stop has passed, so nothing is divided by it.
    float fade = m_bodyRotateYSpeed > 1 ? 0.0f : 1.0f;
    const float sinceStop = engine::Time::time() - m_bodyRotateStopTime;
    if (sinceStop < backLeftRightFadeinTime)
        fade = std::clamp(sinceStop / backLeftRightFadeinTime, 0.0f, 1.0f);
    shader.SetFloat("g_BackLeftRightSwayDampFactor", fade);
    shader.SetInt("g_bCollision", collision ? 1 : 0);
    shader.SetFloat("g_TimeStep", frameTime);
    const SpringHair::RuntimeData& data = *m_hair->runtimeData();
    shader.SetInt("g_NumOfStrandsPerThreadGroup", m_numOfStrandsPerThreadGroup);
    shader.SetInt("g_NumOfTotalStrands", data.numOfTotalStrands);
    shader.SetInt("g_NumOfTotalStrandBones", data.numOfTotalStrandBones);
    UpdateColliderData();
}

// Runs in every step, as the body nodes move. Gathering and sorting use separate arrays because
// the sort cannot work in place.
void SpringHairSimulation::UpdateColliderData() {
    int count = 0;
    for (std::size_t i = 0; i < colliders.size() && i < std::size_t(kMaxColliderCount); ++i) {
        const Handle<VNCollider>& collider = colliders[i];
        if (!collider || !collider->enabled())
            continue;
        SpringHairColliderShape shape{.damp = collider->damp, .localToWorld = collider->node()->localToWorldMatrix()};
        // A collider that is neither capsule nor sphere keeps kind Other and still takes an entry,
        // as a point without radius.
        if (const auto* capsule = dynamic_cast<const VNCapsuleCollider*>(&*collider)) {
            shape.kind = SpringHairColliderShape::Kind::Capsule;
            shape.center = capsule->center;
            shape.radius = capsule->radius;
            shape.height = capsule->height;
            shape.direction = capsule->direction;
        } else if (const auto* sphere = dynamic_cast<const VNSphereCollider*>(&*collider)) {
            shape.kind = SpringHairColliderShape::Kind::Sphere;
            shape.center = sphere->center;
            shape.radius = sphere->radius;
        }
        m_collidersGathered[count++] = MakeSpringHairCollider(shape);
    }
    m_colliderCount = SortSpringHairColliders(std::span(m_collidersGathered).first(count), m_collidersCache);
    // The whole cache is uploaded, including entries past m_colliderCount that may be left from
    // earlier frames; the count sent below marks how many are current.
    if (m_collidersBuffer)
        m_collidersBuffer->SetData(m_collidersCache);
    if (m_shader)
        m_shader->SetInt("g_colliderCount", m_colliderCount);
}

void SpringHairSimulation::DoBonePoseInterpolation() {
    const SpringHair::RuntimeData& data = *m_hair->runtimeData();
    const int kernel = m_kernels.interpolate;
    for (const int slot : {SpringHair::HairVertexPositions, SpringHair::GlobalRotations,
                           SpringHair::InterpolationPositions, SpringHair::InterpolationRotations})
        m_shader->SetBuffer(kernel, SpringHair::BufferNames()[slot], data.buffers[slot]);
    Dispatch(kernel, Groups(data.numOfTotalStrandBones));
}

// Runs two kernels that share BoneWorldMatrixes, the matrix one first because skinning works from
// the current bones. Without bind poses or weights there is no mesh to skin and both are skipped.
void SpringHairSimulation::DoHairMeshSkinning() {
    const SpringHair::RuntimeData& data = *m_hair->runtimeData();
    const auto& names = SpringHair::BufferNames();
    const Handle<engine::ComputeBuffer>& bindPoses = data.buffers[SpringHair::BoneBindPoses];
    const Handle<engine::ComputeBuffer>& weights = data.buffers[SpringHair::MeshBoneWeights];
    if (!bindPoses || !weights)
        return;
    for (const int slot : {SpringHair::InterpolationPositions, SpringHair::InterpolationRotations,
                           SpringHair::BoneBindPoses, SpringHair::BoneWorldMatrixes})
        m_shader->SetBuffer(m_kernels.boneMatrixes, names[slot], data.buffers[slot]);
    m_shader->SetInt("g_NumOfBindPoses", bindPoses->count());
    Dispatch(m_kernels.boneMatrixes, Groups(bindPoses->count()));
    for (const int slot : {SpringHair::MeshTransformedPositions, SpringHair::MeshTransformedNormals,
                           SpringHair::MeshTransformedTangents, SpringHair::MeshPositions, SpringHair::MeshNormals,
                           SpringHair::MeshTangents, SpringHair::MeshBoneWeights, SpringHair::BoneWorldMatrixes})
        m_shader->SetBuffer(m_kernels.skinning, names[slot], data.buffers[slot]);
    // The weight buffer holds one element per vertex, so its count sizes the dispatch: 10000
    // vertices need 157 groups.
    m_shader->SetInt("g_NumOfMeshVertices", weights->count());
    Dispatch(m_kernels.skinning, Groups(weights->count()));
}

} // namespace SpringDynamics
