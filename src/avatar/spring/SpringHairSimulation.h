#pragma once

#include "core/Types.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/ComputeShader.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

class VNCollider;

namespace SpringDynamics {

class RandomWindBase;
class SpringHair;

/// A body collider as the GPU sees it: the segment that `radius` sweeps, in the world.
struct SpringHairCollider {
    Vec4 center1AndRadius{0};
    Vec4 center2AndRadiusSquared{0};
    /// x is the collider's damping.
    Vec4 param{0};
};
static_assert(sizeof(SpringHairCollider) == 48);

/// A collider component's shape in its node's space, as the simulation reads it.
struct SpringHairColliderShape {
    enum class Kind { Sphere, Capsule, Other };
    Kind kind = Kind::Other;
    Vec3 center{0};
    float radius = 0;
    float height = 0;
    /// Of a capsule: 1 the y axis, 2 the z axis, else the x axis.
    int direction = 1;
    float damp = 0;
    Mat4 localToWorld{1};
};

/// The world segment of a shape; the radius is not scaled.
SpringHairCollider MakeSpringHairCollider(const SpringHairColliderShape& shape);
/// Sorts the colliders by their tops, lowest first, into the front of `out`; the rest of `out` is left alone.
/// Returns how many were written: at most `out.size()`.
int SortSpringHairColliders(std::span<const SpringHairCollider> colliders, std::span<SpringHairCollider> out);

/// The body yaw change from one frame to the next, in (-180, 180] degrees.
float WrapYawChange(float from, float to);

/// The four wind vectors of a step: `magnitude` along the wind's direction turned by 40 degrees about +y, -y, +z and
/// -z, each with `w` as its fourth value.
std::array<Vec4, 4> SpringHairWindVectors(const Vec3& windDirection, float magnitude, float w);

/// Runs the GPU spring hair of one runtime data: once per frame it turns the body's movement, the wind and the body
/// colliders into constants and dispatches the kernels of "ZIZ/Base/SpringHair/Simulation" over the strand buffers,
/// skinning the hair mesh into the output vertex buffers. It holds the component that it is bound to weakly, and does
/// nothing without it. Main thread only.
class SpringHairSimulation {
public:
    static constexpr int kThreadGroupSize = 64;
    static constexpr int kMaxColliderCount = 15;
    static constexpr int kSilentFrameCount = 30;

    SpringHairSimulation();
    ~SpringHairSimulation();
    SpringHairSimulation(const SpringHairSimulation&) = delete;
    SpringHairSimulation& operator=(const SpringHairSimulation&) = delete;

    /// Binds the component and finds the kernels. Throws NullReferenceError, keeping nothing, when the component's
    /// hair data has no wind settings.
    void Initialize(const Handle<SpringHair>& hair);
    /// Binds a component to a kept simulation; the silent frames are not repeated.
    void Bind(const Handle<SpringHair>& hair);
    /// Forgets the component, its bones and colliders; the GPU data stays.
    void Hibernate();
    /// Forgets the bones and colliders and releases the collider buffer.
    void Clear();

    void DoUpdate(float deltaTime);
    /// The wind record's callback.
    void UpdateWindValue(const Vec3& windForce, float windStrength, const Vec3& windDirection);

    /// Fills the collider buffer from `colliders`: the first 15 entries, skipping destroyed and disabled ones.
    void UpdateColliderData();

    const Handle<engine::ComputeShader>& simulationShader() const { return m_shader; }
    const Handle<engine::ComputeBuffer>& collidersBuffer() const { return m_collidersBuffer; }
    int colliderCount() const { return m_colliderCount; }
    std::span<const SpringHairCollider> sentColliders() const { return m_collidersCache; }
    int numOfStrandsPerThreadGroup() const { return m_numOfStrandsPerThreadGroup; }
    int remainSilentFrameCount() const { return m_remainSilentFrameCount; }
    bool firstUpdated() const { return m_firstUpdated; }
    float bodyRotateYSpeed() const { return m_bodyRotateYSpeed; }
    const std::array<Vec4, 4>& windForces() const { return m_windForces; }
    const std::shared_ptr<RandomWindBase>& randomWind() const { return m_randomWind; }

    /// The bound component's; replaced at every bind.
    std::vector<Handle<VNCollider>> colliders;
    bool collision = true;
    bool doGlobalShapeConstraints = true;
    bool doLocalShapeConstraints = true;
    float backLeftRightFadeinTime = 1;

private:
    void Step(float frameTime);
    void SimulateWind(float deltaTime);
    void SetConstants(float frameTime);
    void SetBuffers(int kernel);
    void DoBonePoseInterpolation();
    void DoHairMeshSkinning();
    void Dispatch(int kernel, int groups);

    Handle<SpringHair> m_hair;
    Handle<engine::ComputeShader> m_shader;
    std::shared_ptr<RandomWindBase> m_randomWind;
    /// The wind's callback reaches this simulation through it; gone with the simulation's Clear.
    std::shared_ptr<SpringHairSimulation*> m_self;
    bool m_isWarping = false;
    struct Kernels {
        int initialize = -1, initializeFrame = -1, globalShape = -1, localShape = -1, interpolate = -1,
            boneMatrixes = -1, skinning = -1;
    } m_kernels;
    int m_numOfStrandsPerThreadGroup = 0;
    Vec3 m_windDirection{1, 0, 0};
    float m_windMagnitude = 5;
    std::array<Vec4, 4> m_windForces{};

    Handle<Node> m_bodyTransform;
    Handle<Node> m_headLineTransform;
    Handle<Node> m_headCrash1Transform;

    float m_bodyRotateYSpeed = 0;
    Vec4 m_bodyMoveXZVelocity{0};
    float m_lastFrameBodyRotateY = 0;
    Vec3 m_lastFrameBodyPos{0};
    Vec4 m_bodyDirection{0};
    Vec4 m_bodyMoveDist{0};
    Vec3 m_lastSimulateBodyPos{0};
    float m_bodyRotateStopTime = 0;

    std::array<SpringHairCollider, kMaxColliderCount> m_collidersGathered{};
    std::array<SpringHairCollider, kMaxColliderCount> m_collidersCache{};
    Owned<engine::ComputeBuffer> m_collidersBuffer;
    int m_colliderCount = 0;
    int m_remainSilentFrameCount = kSilentFrameCount;
    bool m_firstUpdated = false;
};

} // namespace SpringDynamics
