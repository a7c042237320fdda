// The strand-hair kernels, each dispatched on small buffers filled by hand.
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/StrandDispatch.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Texture.h"
#include "hair/HairSimTypes.h"
#include "tests/support/GraphicsTest.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>
#include <bit>

namespace {

using engine::ComputeBuffer;
using engine::ComputeShader;
using engine::Handle;
using engine::Mat4;
using engine::Owned;
using engine::Vec3;
using engine::Vec4;
using HairSim::HairSimBoneSkinningData;
using HairSim::HairSimHelper::ThreadGroupCount;

constexpr float kStep = 1.0f / 60;

// Three floats without padding, 12 bytes in all. `Buffer` takes the size of the element type as
// the stride, so the type has to match the layout that a kernel reads.
struct Packed3 {
    float x, y, z;
};

Vec3 ToVec3(const Packed3& p) {
    return {p.x, p.y, p.z};
}

testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    // Compares each component by itself, not the distance between the points. A NaN fails, as a
    // comparison with it is false.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vec3(tolerance))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Owns the buffers made for a test and hands out plain handles. The helpers are public because
// `Simulation`, which is not derived from the fixture, calls them through the test it is given.
class StrandKernelsTest : public test::GraphicsTest {
public:
    template <class T>
    Handle<ComputeBuffer> Buffer(const std::vector<T>& values) {
        // Makes room for at least one element, so an empty list still gives a buffer that can be
        // bound; nothing is uploaded in that case.
        m_buffers.push_back(engine::Create<ComputeBuffer>(std::max<int>(int(values.size()), 1), int(sizeof(T))));
        if (!values.empty())
            m_buffers.back()->SetData(values);
        return m_buffers.back();
    }
    template <class T>
    Handle<ComputeBuffer> Unfilled(int count) {
        // The elements are value-initialised and uploaded, so a `Packed3` starts as three zeros
        // and not as whatever was in memory.
        return Buffer(std::vector<T>(count));
    }

    static Handle<ComputeShader> Shader(std::string_view name) {
        const Handle<ComputeShader> shader = ComputeShader::Find(name);
        // Throws instead of asserting: a fatal GoogleTest assertion may be used only in a function
        // that returns void. The exception ends the test with the missing name in its message,
        // before a null shader is used.
        if (!shader)
            throw std::runtime_error("no shader " + std::string(name));
        return shader;
    }

    static int Kernel(const Handle<ComputeShader>& shader, std::string_view name) {
        const int kernel = shader->FindKernel(name);
        // `FindKernel` reports an unknown name by a negative index, which must not reach a
        // dispatch.
        if (kernel < 0)
            throw std::runtime_error("no kernel " + std::string(name));
        return kernel;
    }

private:
    // Keeps the buffers alive until the fixture is destroyed. A buffer held by a handle alone
    // would be gone before the kernel that it is bound to runs.
    std::vector<Owned<ComputeBuffer>> m_buffers;
};

// Guide strands hanging down the y axis from (x, 0, 0), x = 0.1 per guide, their vertices 0.1 apart; the root of
// each is pinned. Each guide has `followers` follow strands.
struct Strands {
    // Guides come first in the buffers, and the followers of guide 0, then of guide 1, and so on
    // come after them. With 2 guides of 4 vertices and 2 followers each there are 6 strands and 24
    // vertices, of which the first 8 belong to guides.
    int guides = 1;
    int verticesPerStrand = 4;
    int followers = 0;

    int strands() const { return guides * (followers + 1); }
    int vertices() const { return strands() * verticesPerStrand; }
    int guideVertices() const { return guides * verticesPerStrand; }

    std::vector<Vec4> Rest() const {
        // The followers' part stays zero: a kernel derives it from the guides. The fourth value is
        // 0 for a root, which is pinned, and 1 for a free vertex.
        std::vector<Vec4> positions(vertices(), Vec4(0));
        for (int g = 0; g < guides; ++g)
            for (int i = 0; i < verticesPerStrand; ++i)
                positions[g * verticesPerStrand + i] = Vec4(0.1f * g, -0.1f * i, 0, i == 0 ? 0 : 1);
        return positions;
    }
};

// The simulation's buffers and constants for one set of strands.
class Simulation {
public:
    // The skinning is one matrix shared by the strands. With the identity as default, the skinned
    // rest shape equals the rest shape, and a test that passes another matrix sees its effect
    // alone.
    template <class Test>
    Simulation(Test& test, const Strands& strands, const Mat4& skinning = Mat4(1))
        : shape(strands), shader(Test::Shader("NewMaterials/Shaders/HairSim/StrandSimulation")) {
        const std::vector<Vec4> rest = strands.Rest();
        const int v = strands.vertices();
        // Matches the spacing of 0.1 in `Rest`, so a strand at rest already satisfies the length
        // constraints. Change one and the other has to follow.
        std::vector<float> restLengths(v, 0.1f);
        std::vector<Vec4> refVectors(v, Vec4(0, -0.1f, 0, 0));
        std::vector<Vec4> offsets(strands.strands(), Vec4(0));
        // The guides keep a zero offset. Each follow strand gets its own, so that mixed-up strands
        // show: with 2 guides, strand 2 is offset by 0.01 in z and strand 5 by 0.04.
        for (int s = strands.guides; s < strands.strands(); ++s)
            offsets[s] = Vec4(0, 0, 0.01f * (s - strands.guides + 1), 0);
        // The current and the two former positions start equal, which means no velocity and no
        // acceleration. The global rotations start as identity quaternions, with 1 in the last
        // component. The names in this list are those that the kernels bind by and that a test
        // looks buffers up by.
        buffers = {
            {"g_HairVertexPositions", test.Buffer(rest)},
            {"g_HairVertexPositionsPrev", test.Buffer(rest)},
            {"g_HairVertexPositionsPrevPrev", test.Buffer(rest)},
            {"g_HairVertexTangents", test.template Unfilled<Vec4>(v)},
            {"g_GrowthL2WRotations", test.template Unfilled<Vec4>(v)},
            {"g_GrowthPlaneEquations", test.template Unfilled<Vec4>(v)},
            {"g_InitialHairPositions", test.Buffer(rest)},
            {"g_GlobalRotations", test.Buffer(std::vector<Vec4>(v, Vec4(0, 0, 0, 1)))},
            {"g_HairRestLengthSRV", test.Buffer(restLengths)},
            {"g_HairRefVecsInLocalFrame", test.Buffer(refVectors)},
            {"g_StrandFollowRootOffset", test.Buffer(offsets)},
            {"g_BoneSkinningMatrix", test.Buffer(std::vector<Mat4>{skinning})},
            {"g_BoneSkinningData",
             test.Buffer(std::vector<HairSimBoneSkinningData>(strands.strands(), {.weight0 = 1}))},
            {"g_GravityCurve", test.Buffer(std::vector<float>(strands.verticesPerStrand, 1))},
            {"g_StiffnessForLocalShapeCurve", test.Buffer(std::vector<float>(strands.verticesPerStrand, 1))},
        };
        // The constants start neutral: no damping, gravity, global pull, wind or length
        // iterations, and a shock threshold too high to be reached. Only the local shape
        // constraint is at full strength, and it acts in its own kernel. A test thus switches on
        // just the effect that it measures.
        shader->SetInt("g_NumFollowHairsPerGuideHair", strands.followers);
        shader->SetInt("g_NumTotalStrands", strands.strands());
        shader->SetInt("g_NumTotalVertices", v);
        // Whole strands that fit into a group of 64 threads, rounded down: 16 strands of 4
        // vertices, but 3 of 20. It must be set again if the number of vertices per strand
        // changes.
        shader->SetInt("g_NumOfStrandsPerThreadGroup", 64 / strands.verticesPerStrand);
        shader->SetFloat("g_TimeStep", kStep);
        shader->SetFloat("g_PhysicalTimeStep", kStep);
        shader->SetFloat("g_Damping", 0);
        shader->SetFloat("g_GravityMagnitude", 0);
        shader->SetFloat("g_GlobalStiffness", 0);
        shader->SetFloat("g_GlobalRange", 0);
        shader->SetFloat("g_LocalStiffness", 1);
        shader->SetInt("g_LocalConstraintIterations", 1);
        shader->SetInt("g_LengthConstraintIterations", 0);
        shader->SetFloat("g_VelocityShockPropogation", 0);
        shader->SetFloat("g_VSPAccelThreshold", 1e9f);
        shader->SetFloat("g_TipSeparationFactor", 0);
        shader->SetFloat("g_TipSeparationBase", 1);
        for (const Vec4& wind : {Vec4(0)})
            for (const char* name : {"g_Wind", "g_Wind1", "g_Wind2", "g_Wind3"})
                shader->SetVector(name, wind);
    }

    Handle<ComputeBuffer> operator[](const std::string& name) const {
        // A linear search that returns the first entry of that name. An unknown name throws, so a
        // misspelt one cannot turn into a null handle that is then bound or read.
        for (const auto& [key, buffer] : buffers)
            if (key == name)
                return buffer;
        throw std::runtime_error("no buffer " + name);
    }

    /// Binds every buffer and dispatches, one group per 64 guide vertices or per 64 guide strands.
    void Run(std::string_view kernelName, bool perStrand = false) {
        const int kernel = shader->FindKernel(kernelName);
        if (kernel < 0)
            throw std::runtime_error("no kernel " + std::string(kernelName));
        // Bound anew on each run, because tests append buffers to the list after construction and
        // each kernel has bindings of its own.
        for (const auto& [name, buffer] : buffers)
            shader->SetBuffer(kernel, name, buffer);
        // Followers are not counted: 2 guides of 4 vertices are 8 threads and so one group,
        // however many followers they have. `perStrand` has to match the kernel, since it decides
        // whether a group stands for vertices or for strands.
        shader->Dispatch(kernel, ThreadGroupCount(perStrand ? shape.guides : shape.guideVertices()));
    }

    std::vector<Vec4> Positions(const std::string& name = "g_HairVertexPositions") const {
        return (*this)[name]->GetData<Vec4>();
    }
    // Writes the same positions into all three states, so the strand is placed there without
    // gaining speed. To give it a velocity, a test writes one of the buffers alone.
    void SetPositions(const std::vector<Vec4>& positions) {
        for (const char* name : {"g_HairVertexPositions", "g_HairVertexPositionsPrev", "g_HairVertexPositionsPrevPrev"})
            (*this)[name]->SetData(positions);
    }

    // Left public: tests set shader constants directly and append buffers that only some kernels
    // need, such as the distance field or the bone strands.
    Strands shape;
    Handle<ComputeShader> shader;
    std::vector<std::pair<std::string, Handle<ComputeBuffer>>> buffers;
};

TEST_F(StrandKernelsTest, InitialisingPutsGuidesAndFollowersAtTheSkinnedRestStill) {
    Simulation sim(*this, {.guides = 2, .verticesPerStrand = 4, .followers = 2},
                   glm::translate(Mat4(1), Vec3(1, 2, 3)));
    // Puts all states far from the expected place first. Otherwise the guides' rest positions from
    // the constructor could hide a state that the kernel leaves unwritten.
    sim.SetPositions(std::vector<Vec4>(sim.shape.vertices(), Vec4(9, 9, 9, 1)));
    sim.Run("InitializeDatas");
    const std::vector<Vec4> rest = sim.shape.Rest();
    for (const std::string name :
         {"g_HairVertexPositions", "g_HairVertexPositionsPrev", "g_HairVertexPositionsPrevPrev"}) {
        const std::vector<Vec4> p = sim.Positions(name);
        for (int v = 0; v < sim.shape.guideVertices(); ++v)
            EXPECT_TRUE(Near(Vec3(p[v]), Vec3(rest[v]) + Vec3(1, 2, 3))) << name << " " << v;
        // Follow strand k of guide g is strand 2 + 2 g + k, offset by 0.01 (2 g + k + 1) in z.
        for (int g = 0; g < 2; ++g)
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE(Near(Vec3(p[(2 + 2 * g + k) * 4 + i]),
                                     Vec3(rest[g * 4 + i]) + Vec3(1, 2, 3 + 0.01f * (2 * g + k + 1))))
                        << name << " follower " << k << " of guide " << g << " at " << i;
    }
    const auto tangents = sim.Positions("g_HairVertexTangents");
    // Vertex 5 is the second one of guide 1. Vertex 17 is the second one of strand 4, the first
    // follower of that same guide.
    EXPECT_TRUE(Near(Vec3(tangents[5]), Vec3(0, -1, 0)));
    EXPECT_TRUE(Near(Vec3(tangents[17]), Vec3(0, -1, 0))) << "a follower's";
}

TEST_F(StrandKernelsTest, IntegrationFallsUnderTheGravityCurvePinsRootsAndDrawsTheRangeToRest) {
    Simulation sim(*this, {.verticesPerStrand = 4}, glm::translate(Mat4(1), Vec3(0, 1, 0)));
    sim.shader->SetFloat("g_GravityMagnitude", 6);
    sim["g_GravityCurve"]->SetData(std::vector<float>{1, 1, 1, 0.5f});
    sim.Run("IntegrationAndGlobalShapeConstraints");
    const std::vector<Vec4> p = sim.Positions();
    // One step from rest adds gravity times the squared time step: 6 / 3600 = 0.00167. The last
    // vertex has 0.5 in the gravity curve and falls by half of that. The skinning moves the root
    // alone, as the global stiffness is still 0.
    const float fall = 6 * kStep * kStep;
    EXPECT_TRUE(Near(Vec3(p[0]), Vec3(0, 1, 0))) << "the root goes to its skinned rest";
    EXPECT_TRUE(Near(Vec3(p[1]), Vec3(0, -0.1f - fall, 0)));
    EXPECT_TRUE(Near(Vec3(p[3]), Vec3(0, -0.3f - 0.5f * fall, 0)));
    // The step shifts the states along: the position from before the step becomes the previous
    // one, without the fall.
    EXPECT_TRUE(Near(Vec3(sim.Positions("g_HairVertexPositionsPrev")[1]), Vec3(0, -0.1f, 0)));

    // The first half of the strand is drawn fully to its rest, the rest keeps its motion, damped by half.
    Simulation ranged(*this, {.verticesPerStrand = 4});
    ranged.shader->SetFloat("g_GlobalStiffness", 1);
    ranged.shader->SetFloat("g_GlobalRange", 0.5f);
    ranged.shader->SetFloat("g_Damping", 0.5f);
    std::vector<Vec4> moving = ranged.shape.Rest();
    ranged["g_HairVertexPositionsPrev"]->SetData(moving);
    // Moves the current positions and leaves the previous ones at rest, which is a velocity of
    // 0.02 per step in x.
    for (Vec4& v : moving)
        v.x += 0.02f;
    ranged["g_HairVertexPositions"]->SetData(moving);
    ranged.Run("IntegrationAndGlobalShapeConstraints");
    const std::vector<Vec4> q = ranged.Positions();
    // Vertex 1 lies in the first half of the strand and is put back to rest. Vertex 2 lies beyond
    // the range: it is at 0.02 and goes on by 0.02 * (1 - 0.5), so it ends at 0.03.
    EXPECT_TRUE(Near(Vec3(q[1]), Vec3(0, -0.1f, 0)));
    EXPECT_TRUE(Near(Vec3(q[2]), Vec3(0.03f, -0.2f, 0)));
}

TEST_F(StrandKernelsTest, VelocityShockCarriesTheStrandWithTheRootsJumpAboveTheThreshold) {
    // The same jump is tried against a threshold that it passes and one that it does not.
    for (const float threshold : {1.0f, 1e9f}) {
        Simulation sim(*this, {.verticesPerStrand = 3});
        sim.shader->SetFloat("g_VelocityShockPropogation", 0.5f);
        sim.shader->SetFloat("g_VSPAccelThreshold", threshold);
        std::vector<Vec4> p = sim.shape.Rest();
        p[0].x = 0.2f; // the root jumped from rest
        sim["g_HairVertexPositions"]->SetData(p);
        sim.Run("VelocityShockPropagation", true);
        // Half of the root's 0.2 is handed to the strand, so the tip moves by 0.1. Its previous
        // position moves by the same amount; were it left behind, the carry would count as
        // velocity in the next integration.
        const float carried = threshold < 100 ? 0.1f : 0;
        EXPECT_TRUE(Near(Vec3(sim.Positions()[2]), Vec3(carried, -0.2f, 0))) << threshold;
        EXPECT_TRUE(Near(Vec3(sim.Positions("g_HairVertexPositionsPrev")[2]), Vec3(carried, -0.2f, 0)));
    }
}

TEST_F(StrandKernelsTest, VelocityShockCarriesTheStrandRoundWithTheRootsTurn) {
    // She turns a quarter about +y at once: the root behind her head goes from -z to -x, and a strand that stood out
    // behind it is carried round with her back, by the whole turn or half of it, at its distance from the root; the
    // previous positions go with it, so that the turn adds no speed.
    const Mat4 turn = glm::rotate(Mat4(1), glm::radians(90.0f), Vec3(0, 1, 0));
    // For half the share, the root's way is halved to (-0.05, 0, -0.05) and the strand's offset of
    // 0.1 is turned by 45 degrees, to -h in x and in z with h = 0.0707. The tip ends at -0.1207 in
    // both, still 0.1 from that point.
    const float h = 0.1f * std::sqrt(0.5f);
    for (const auto& [share, expected] :
         {std::pair{1.0f, Vec3(-0.2f, 0, 0)}, {0.5f, Vec3(-0.05f - h, 0, -0.05f - h)}}) {
        Simulation sim(*this, {.verticesPerStrand = 2});
        sim.shader->SetFloat("g_VelocityShockPropogation", share);
        sim.shader->SetFloat("g_VSPAccelThreshold", 1);
        sim.shader->SetMatrix("g_RootJump", turn);
        const std::vector<Vec4> before{{0, 0, -0.1f, 0}, {0, 0, -0.2f, 1}};
        for (const char* name : {"g_HairVertexPositionsPrev", "g_HairVertexPositionsPrevPrev"})
            sim[name]->SetData(before);
        // In the current state the root alone has made the turn; the free vertex is still where it
        // was. The difference is what the kernel has to make up.
        sim["g_HairVertexPositions"]->SetData(std::vector<Vec4>{turn * before[0], before[1]});
        sim.Run("VelocityShockPropagation", true);
        EXPECT_TRUE(Near(Vec3(sim.Positions()[1]), expected)) << share;
        EXPECT_TRUE(Near(Vec3(sim.Positions("g_HairVertexPositionsPrev")[1]), expected)) << share;
    }
}

TEST_F(StrandKernelsTest, LocalShapeRestoresRestDirectionsInTheParentsFrame) {
    // The rest shape turns at the second vertex: down, then along +x.
    Simulation sim(*this, {.verticesPerStrand = 4});
    const std::vector<Vec4> rest{{0, 0, 0, 0}, {0, -0.1f, 0, 1}, {0.1f, -0.1f, 0, 1}, {0.2f, -0.1f, 0, 1}};
    // Entry i is the rest vector from vertex i - 1 to vertex i in the frame of the parent. The
    // global rotations are identities here, so it is simply rest[i] - rest[i - 1]: (0, -0.1, 0)
    // and then (0.1, 0, 0) twice. The rest positions and these vectors must describe the same
    // shape.
    sim["g_InitialHairPositions"]->SetData(rest);
    sim["g_HairRefVecsInLocalFrame"]->SetData(
        std::vector<Vec4>{{0, 0, 0, 0}, {0, -0.1f, 0, 0}, {0.1f, 0, 0, 0}, {0.1f, 0, 0, 0}});
    sim.SetPositions(sim.shape.Rest()); // hanging straight
    // A run makes one iteration and corrects only part of the error, since a vertex depends on the
    // frame of the one before it. Forty runs bring the strand within the 2 mm allowed below.
    for (int i = 0; i < 40; ++i)
        sim.Run("LocalShapeConstraints", true);
    const std::vector<Vec4> p = sim.Positions();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(Vec3(p[i]), Vec3(rest[i]), 2e-3f)) << i;

    // The skinning turns the root's frame: a strand that hangs straight at rest stands out along +x.
    Simulation turning(*this, {.verticesPerStrand = 4}, glm::rotate(Mat4(1), glm::radians(90.0f), Vec3(0, 0, 1)));
    for (int i = 0; i < 40; ++i)
        turning.Run("LocalShapeConstraints", true);
    // A quarter turn about z takes the hanging direction (0, -1, 0) to (1, 0, 0), so vertex i is
    // expected at x = 0.1 i.
    const std::vector<Vec4> q = turning.Positions();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(Vec3(q[i]), Vec3(0.1f * i, 0, 0), 2e-3f)) << i;
}

TEST_F(StrandKernelsTest, LengthConstraintsSetRestLengthsAndTheWindPushesTowardsTheTip) {
    // 20 vertices a strand: a group of 64 threads holds no whole number of strands. The pass is dispatched for the
    // guide vertices and spreads the strands over its groups: 300 strands of 2 take 32 threads of each of 10 groups.
    for (const Strands shape :
         {Strands{.guides = 10, .verticesPerStrand = 20}, Strands{.guides = 300, .verticesPerStrand = 2}}) {
        Simulation sim(*this, shape);
        // The constraints are solved by iteration, so the strand of 20 vertices needs many of
        // them: correcting one segment disturbs its neighbours.
        sim.shader->SetInt("g_LengthConstraintIterations", 40);
        std::vector<Vec4> stretched = shape.Rest();
        // Stretches each segment from 0.1 to 0.15. The roots lie at y = 0 and are not moved by the
        // factor, so they remain valid anchors.
        for (Vec4& v : stretched)
            v.y *= 1.5f;
        sim["g_HairVertexPositions"]->SetData(stretched);
        sim.Run("LengthConstriantsWindAndCollision");
        const std::vector<Vec4> p = sim.Positions();
        const int n = shape.verticesPerStrand;
        // Checks each strand and not just the first, because a wrong spread over the groups would
        // leave some strands stretched. The numbers of groups are 4 for the 200 guide vertices and
        // 10 for the 600.
        for (int s = 0; s < shape.guides; ++s)
            for (int i = 1; i < n; ++i)
                EXPECT_NEAR(glm::distance(Vec3(p[s * n + i]), Vec3(p[s * n + i - 1])), 0.1f, 1e-3f)
                    << n << " vertices, strand " << s << " " << i;
    }

    Simulation windy(*this, {.verticesPerStrand = 3});
    // With four equal vectors the mix of the winds comes out the same whatever the weights are, so
    // the push is known to be along +x.
    for (const char* name : {"g_Wind", "g_Wind1", "g_Wind2", "g_Wind3"})
        windy.shader->SetVector(name, Vec4(1, 0, 0, 7));
    windy.Run("LengthConstriantsWindAndCollision");
    const std::vector<Vec4> q = windy.Positions();
    EXPECT_EQ(q[0].x, 0) << "the root stays";
    EXPECT_GT(q[2].x, 0);
    // Of three vertices the middle one is half way along, so it gets half the push. No length
    // iterations are set for this strand; they would pull the tip back and spoil the ratio.
    EXPECT_NEAR(q[2].x, 2 * q[1].x, 1e-6f) << "the tip takes the whole push, the middle half of it";
}

TEST_F(StrandKernelsTest, EachStrandsMixOfTheWindFollowsTheFramesSinceTheWindStarted) {
    // Four different vectors, so that the mix shows in where the tips go; the fourth value is the frame number.
    const auto tips = [&](float frame, float origin) {
        // Each call builds a new simulation, so two results differ through the frame and the
        // origin alone and not through an earlier run. Eight strands are used since each has its
        // own mix.
        Simulation sim(*this, {.guides = 8, .verticesPerStrand = 3});
        const Vec3 directions[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
        const char* names[] = {"g_Wind", "g_Wind1", "g_Wind2", "g_Wind3"};
        for (int i = 0; i < 4; ++i)
            sim.shader->SetVector(names[i], Vec4(directions[i], frame));
        sim.shader->SetFloat("g_WindFrameOrigin", origin);
        sim.Run("LengthConstriantsWindAndCollision");
        std::vector<Vec3> tips;
        // The tip is the last of 3 vertices: strand 2, for example, has it at index 8.
        for (int s = 0; s < 8; ++s)
            tips.emplace_back(sim.Positions()[s * 3 + 2]);
        return tips;
    };
    // Set up at frame 100, seven frames on, as one set up at frame 0 is seven frames on.
    EXPECT_EQ(tips(107, 100), tips(7, 0));
    // Frames 107 and 7 count from the same origin here, so they are 100 frames apart. In the
    // comparison before this one the frame less its origin is 7 on both sides, and the tips are
    // equal to the last bit.
    EXPECT_NE(tips(107, 0), tips(7, 0)) << "the mix drifts with the frames";
}

TEST_F(StrandKernelsTest, TheLengthsTakeASegmentThatLiesThroughAThinPartOfTheBodyOutOfIt) {
    // A field round a rod of 2 cm along z, thinner than the segment of 7 cm is long; the margin is 5 mm.
    constexpr int kCells = 41;
    constexpr float kCell = 0.01f, kRadius = 0.02f, kMargin = 0.005f;
    const Vec3 origin(-0.2f);
    // The grid runs from -0.2 to 0.2 in steps of 1 cm, hence 41 samples a side. In the flat array
    // x varies fastest, then y, then z, the order in which the kernels index the field.
    std::vector<float> field(kCells * kCells * kCells);
    for (int z = 0; z < kCells; ++z)
        for (int y = 0; y < kCells; ++y)
            for (int x = 0; x < kCells; ++x) {
                const Vec3 p = origin + Vec3(x, y, z) * kCell;
                // The distance to the rod's axis less its radius: negative inside, zero on the
                // surface. It does not depend on z, as the rod runs through the whole grid.
                field[(z * kCells + y) * kCells + x] = glm::length(glm::vec2(p.x, p.y)) - kRadius;
            }
    struct Case {
        const char* what;
        float height; // of the segment over the rod's axis
        bool moves;
    };
    // At a height of 0.01 both ends are 0.036 from the axis, outside the rod and its margin,
    // though the middle of the segment is inside. Looking at the vertices alone would find
    // nothing. At 0.023 the segment passes 3 mm above the surface, and being within the 5 mm
    // margin is not enough to move it.
    for (const Case& c : {Case{"through the rod", 0.01f, true}, Case{"over it within the margin", 0.023f, false}}) {
        Simulation sim(*this, {.verticesPerStrand = 2});
        const Vec3 root(-0.035f, c.height, 0), tip(0.035f, c.height, 0);
        sim.SetPositions({Vec4(root, 0), Vec4(tip, 1)});
        // Equal to the distance between the two vertices, so the length constraint has nothing to
        // correct. If the tip moves, the field has moved it.
        sim["g_HairRestLengthSRV"]->SetData(std::vector<float>(2, 0.07f));
        sim.buffers.emplace_back("g_SignedDistanceField", Buffer(field));
        sim.shader->SetVector("g_Origin", Vec4(origin, 0));
        sim.shader->SetFloat("g_CellSize", kCell);
        for (const char* name : {"g_NumCellsX", "g_NumCellsY", "g_NumCellsZ"})
            sim.shader->SetInt(name, kCells);
        sim.shader->SetFloat("g_CollisionMargin", kMargin);
        sim.shader->SetInt("g_LengthsKeepOutOfField", 1);
        sim.shader->SetInt("g_LengthConstraintIterations", 1);
        sim.Run("LengthConstriantsWindAndCollision");
        const Vec3 end(sim.Positions()[1]);
        // Checked in both cases: the segment is swung out of the rod about its root and not
        // shortened or stretched.
        EXPECT_NEAR(glm::distance(root, end), 0.07f, 1e-4f) << c.what;
        if (!c.moves) {
            EXPECT_EQ(end, tip) << c.what;
            continue;
        }
        // Walks along the segment in steps of 0.05, since the two ends being outside says nothing
        // about the part between them.
        for (float t = 0; t <= 1; t += 0.05f) {
            const Vec3 q = glm::mix(root, end, t);
            EXPECT_GT(glm::length(glm::vec2(q.x, q.y)), kRadius) << c.what << " at " << t;
        }
    }
}

TEST_F(StrandKernelsTest, FollowersKeepTheirOffsetTurnedWithTheGuideAndSpreadTowardsTheTip) {
    Simulation sim(*this, {.guides = 1, .verticesPerStrand = 3, .followers = 1});
    // The offset is scaled by the base of 1 at the root and by base plus factor, 2, at the tip.
    sim.shader->SetFloat("g_TipSeparationFactor", 1);
    sim["g_StrandFollowRootOffset"]->SetData(std::vector<Vec4>{Vec4(0), Vec4(0.01f, 0, 0, 0)});
    // The guide now stands out along +x instead of hanging down: its frame turned by 90 degrees about z.
    std::vector<Vec4> p = sim.shape.Rest();
    p[1] = Vec4(0.1f, 0, 0, 1);
    p[2] = Vec4(0.2f, 0, 0, 1);
    sim["g_HairVertexPositions"]->SetData(p);
    sim.Run("UpdateFollowHairVertices");
    // The guide has vertices 0 to 2 and the follower 3 to 5. The turn that takes the hanging
    // direction to +x takes the offset (0.01, 0, 0) to (0, 0.01, 0), and the scale at the tip
    // makes it 0.02.
    const std::vector<Vec4> q = sim.Positions();
    EXPECT_TRUE(Near(Vec3(q[3]), Vec3(0, 0.01f, 0))) << "the follower's root, its offset along x turned to +y";
    EXPECT_TRUE(Near(Vec3(q[5]), Vec3(0.2f, 0.02f, 0))) << "twice as far at the tip";
    EXPECT_TRUE(Near(Vec3(sim.Positions("g_HairVertexTangents")[4]), Vec3(1, 0, 0)));
}

TEST_F(StrandKernelsTest, StrandBoneConstraintsPullGuidesToTheBonesByTheIntensity) {
    for (const float intensity : {1.0f, 0.0f}) {
        Simulation sim(*this, {.guides = 2, .verticesPerStrand = 5});
        // One bone strand of 3 vertices along the first guide; it has moved by (0.3, 0, 0). The second guide is
        // not constrained.
        std::vector<Vec4> bones{{0, 0, 0, 0}, {0, -0.2f, 0, 1}, {0, -0.4f, 0, 1}};
        // The bones lie 0.2 apart and the guide's vertices 0.1, so vertices 1 and 3 fall between
        // two bones and have to take their shift from the bones around them.
        std::vector<Vec4> moved = bones;
        for (Vec4& b : moved)
            b.x += 0.3f;
        sim.buffers.emplace_back("g_StrandBoneInitialPositions", Buffer(bones));
        sim.buffers.emplace_back("g_StrandBonePositions", Buffer(moved));
        // One entry per guide: the index of the bone strand that it follows, or -1 for none.
        sim.buffers.emplace_back("g_ConstrainedBoneStrandIndexs", Buffer(std::vector<int>{0, -1}));
        sim.shader->SetFloat("g_ConstrainedIntensity", intensity);
        sim.shader->SetInt("g_StrandBoneNumTotalStrands", 1);
        sim.shader->SetInt("g_StrandBoneNumBonePerStrand", 3);
        sim.Run("StrandBoneConstraints", true);
        const std::vector<Vec4> p = sim.Positions();
        const std::vector<Vec4> rest = sim.shape.Rest();
        // Starts at 1, as the root has its own check below: the first bone moved by 0.3 as well,
        // but the root must not follow it. With intensity 0 the expected shift is zero, so the
        // same formula serves both runs.
        for (int i = 1; i < 5; ++i) {
            EXPECT_TRUE(Near(Vec3(p[i]), Vec3(rest[i]) + Vec3(0.3f * intensity, 0, 0))) << intensity << " " << i;
            EXPECT_TRUE(Near(Vec3(p[5 + i]), Vec3(rest[5 + i])));
        }
        EXPECT_TRUE(Near(Vec3(p[0]), Vec3(0))) << "the root stays on the scalp";
    }
}

TEST_F(StrandKernelsTest, NormalsPointAwayFromTheCentreAcrossTheStrand) {
    const Handle<ComputeShader> shader = Shader("NewMaterials/Shaders/HairSim/StrandNormalCenter");
    // Two strands of two vertices, hanging down at x = 1 and x = 2.
    const auto positions = Buffer(std::vector<Vec4>{{1, 0, 0, 0}, {1, -1, 0, 1}, {2, 0, 0, 0}, {2, -1, 0, 1}});
    const auto tangents = Buffer(std::vector<Vec4>(4, Vec4(0, -1, 0, 0)));
    const auto normals = Unfilled<Packed3>(4);
    shader->SetInt("g_NumTotalStrands", 2);
    shader->SetInt("g_NumTotalVertices", 4);
    // The point kernel alone gets a skinning matrix. It moves the centre from (0, 5, 0) to (0, 5,
    // 1), so the centre follows the bones as the hair does.
    const int point = Kernel(shader, "GenerateNormalsByPointCenter");
    shader->SetVector("g_NormalCenterPoint", Vec4(0, 5, 0, 1));
    shader->SetBuffer(point, "g_SkinningMatrixs", Buffer(std::vector<Mat4>{glm::translate(Mat4(1), Vec3(0, 0, 1))}));
    for (const char* kernel : {"GenerateNormalsByPointCenter", "GenerateNormalsByStrandCenter"}) {
        const int k = Kernel(shader, kernel);
        shader->SetBuffer(k, "g_HairVertexPositions", positions);
        shader->SetBuffer(k, "g_HairVertexTangents", tangents);
        shader->SetBuffer(k, "g_GeneratedVertexNormals", normals);
    }
    // Both kernels write the same buffer, so the result of this one is read before the other is
    // dispatched. From the centre to vertex 1 it is (1, -6, -1); without the part along the
    // strand, which is y, (1, 0, -1) remains.
    shader->Dispatch(point, 1);
    // The centre is at (0, 5, 1): across the strand, away from it.
    EXPECT_TRUE(Near(ToVec3(normals->GetData<Packed3>()[1]), glm::normalize(Vec3(1, 0, -1))));
    shader->SetInt("g_NormalCenterStrandIndex", 0);
    shader->Dispatch(Kernel(shader, "GenerateNormalsByStrandCenter"), 1);
    EXPECT_TRUE(Near(ToVec3(normals->GetData<Packed3>()[3]), Vec3(1, 0, 0)));
    // A vertex of the centre strand has no direction away from itself, and normalising a zero
    // vector would give NaN. The kernel has to supply some unit vector; which one is left open.
    EXPECT_NEAR(glm::length(ToVec3(normals->GetData<Packed3>()[0])), 1, 1e-5f) << "the centre strand's own";
}

TEST_F(StrandKernelsTest, StaticStrandsAreSkinnedRigidlyWithTheirFollowers) {
    const Handle<ComputeShader> shader = Shader("NewMaterials/Shaders/HairSim/StrandStaticSimulation");
    const Strands shape{.guides = 1, .verticesPerStrand = 2, .followers = 1};
    // Read from right to left: first a quarter turn about z, then the lift by 1. The guide's tip
    // goes from (0, -0.1, 0) to (0.1, 0, 0) and on to (0.1, 1, 0).
    const Mat4 skinning =
        glm::translate(Mat4(1), Vec3(0, 1, 0)) * glm::rotate(Mat4(1), glm::radians(90.0f), Vec3(0, 0, 1));
    const auto positions = Unfilled<Vec4>(4);
    const std::vector<std::pair<const char*, Handle<ComputeBuffer>>> buffers{
        {"g_SkinningMatrixs", Buffer(std::vector<Mat4>{skinning})},
        {"g_SkinningDatas", Buffer(std::vector<HairSimBoneSkinningData>{{.weight0 = 1}})},
        {"g_InitialHairPositions", Buffer(shape.Rest())},
        {"g_HairVertexPositions", positions},
        {"g_HairVertexTangents", Unfilled<Vec4>(4)},
        {"g_GrowthL2WRotations", Unfilled<Vec4>(4)},
        {"g_GrowthPlaneEquations", Unfilled<Vec4>(4)},
        {"g_StrandFollowRootOffset", Buffer(std::vector<Vec4>{{0, 0, 0, 0}, {0.1f, 0, 0, 0}})},
    };
    shader->SetInt("g_NumFollowHairsPerGuideHair", 1);
    shader->SetInt("g_NumTotalStrands", 2);
    shader->SetInt("g_NumTotalVertices", 4);
    shader->SetFloat("g_TipSeparationFactor", 0);
    shader->SetFloat("g_TipSeparationBase", 1);
    // The order matters: the second kernel takes tangents and followers from the guide positions
    // that the first one writes.
    for (const char* kernel : {"SkinningMasterStrands", "UpdateTangentAndFollowStrands"}) {
        for (const auto& [name, buffer] : buffers)
            shader->SetBuffer(Kernel(shader, kernel), name, buffer);
        // Two guide vertices and two follower vertices fit into a single group.
        shader->Dispatch(Kernel(shader, kernel), 1);
    }
    const std::vector<Vec4> p = positions->GetData<Vec4>();
    EXPECT_TRUE(Near(Vec3(p[0]), Vec3(0, 1, 0)));
    EXPECT_TRUE(Near(Vec3(p[1]), Vec3(0.1f, 1, 0))) << "down turned to +x";
    // The follower's tip is the guide's tip (0.1, 1, 0) plus the turned offset (0, 0.1, 0). The
    // separation factor is 0 and its base 1, so the offset counts fully along the whole strand.
    EXPECT_TRUE(Near(Vec3(p[3]), Vec3(0.1f, 1.1f, 0))) << "the follower's offset along x turned to +y";
}

// A unit cube around the origin as triangles with their fronts outside.
struct Cube {
    std::vector<Packed3> vertices;
    std::vector<int> indices;

    Cube() {
        // The three low bits of the index choose the side on x, y and z: vertex 5 is binary 101
        // and so lies at (0.5, -0.5, 0.5). The face lists below rely on this numbering.
        for (int i = 0; i < 8; ++i)
            vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
        // The faces are -x, +x, -y, +y, -z and +z. Each is split along the diagonal from its first
        // to its third corner, which makes 12 triangles and 36 indices.
        const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (const auto& f : faces)
            for (const auto& t : {std::array{f[0], f[1], f[2]}, std::array{f[0], f[2], f[3]}}) {
                const Vec3 a = ToVec3(vertices[t[0]]), b = ToVec3(vertices[t[1]]), c = ToVec3(vertices[t[2]]);
                // The sum of the corners points from the origin to the triangle's middle. For a
                // convex body around the origin that is outwards, so a negative product means that
                // the winding has to be reversed, which swaps the last two corners. It must be
                // done before the cube is moved.
                const bool outwards = glm::dot(glm::cross(b - a, c - a), a + b + c) > 0;
                indices.insert(indices.end(), {t[0], outwards ? t[1] : t[2], outwards ? t[2] : t[1]});
            }
    }
};

/// Has the kernels that start and finish a field go over all of a grid of `side` samples a side.
void WholeFieldBox(ComputeShader& shader, int side) {
    // The box starts at sample 0 and spans the full grid. It has to be set before those kernels
    // are dispatched and must agree with the numbers of cells, which are set separately.
    for (const char* corner : {"g_FieldBoxX", "g_FieldBoxY", "g_FieldBoxZ"})
        shader.SetInt(corner, 0);
    for (const char* size : {"g_FieldBoxWidth", "g_FieldBoxHeight", "g_FieldBoxDepth"})
        shader.SetInt(size, side);
}

TEST_F(StrandKernelsTest, TheFieldIsSignedAroundASkinnedMeshAndPushesVerticesOut) {
    const Handle<ComputeShader> shader = Shader("NewMaterials/Shaders/HairSim/SDFCollision");
    const Cube cube;
    const Vec3 moved(0, 1, 0);
    const auto skinned = Unfilled<Packed3>(8);
    const int skin = Kernel(shader, "BoneSkinning");
    shader->SetBuffer(skin, "g_InitCollMeshVertexPositions", Buffer(cube.vertices));
    shader->SetBuffer(skin, "g_BoneSkinningDatas", Buffer(std::vector<HairSimBoneSkinningData>(8, {.weight0 = 1})));
    shader->SetBuffer(skin, "g_BoneSkinningMatrices", Buffer(std::vector<Mat4>{glm::translate(Mat4(1), moved)}));
    shader->SetBuffer(skin, "g_CollMeshVertexPositions", skinned);
    shader->Dispatch(skin, 1);
    EXPECT_TRUE(Near(ToVec3(skinned->GetData<Packed3>()[7]), Vec3(0.5f) + moved));

    // A grid of 0.1 from -1 to 1 around the moved cube, 21 samples a side; the buffer is longer than the grid, as
    // the 1.4 times larger dispatches reach past it.
    const int side = 21;
    const int samples = side * side * side;
    // A recognisable pattern that fills the buffer before the first dispatch. Where it is still
    // found afterwards, nothing has been written.
    const std::uint32_t untouched = 0xdeadbeef;
    const auto field = Buffer(std::vector<std::uint32_t>(samples * 2, untouched));
    shader->SetVector("g_Origin", Vec4(Vec3(-1) + moved, 0));
    shader->SetFloat("g_CellSize", 0.1f);
    for (const char* axis : {"g_NumCellsX", "g_NumCellsY", "g_NumCellsZ"})
        shader->SetInt(axis, side);
    WholeFieldBox(*shader, side);
    // int(21 * 1.4) is 29, so 29 * 441 = 12789 threads are asked for, which is 200 groups or 12800
    // threads. The grid has 9261 samples; the threads beyond them must write nothing, and the
    // buffer of 18522 has room to show it if they do.
    const int groups = ThreadGroupCount(int(side * 1.4f) * side * side);
    for (const char* kernel :
         {"InitializeSignedDistanceField", "ConstructSignedDistanceField", "FinalizeSignedDistanceField"})
        shader->SetBuffer(Kernel(shader, kernel), "g_SignedDistanceField", field);
    const int construct = Kernel(shader, "ConstructSignedDistanceField");
    shader->SetBuffer(construct, "g_TrimeshVertexIndices", Buffer(cube.indices));
    shader->SetBuffer(construct, "g_CollMeshVertexPositions", skinned);
    // The three passes work on one buffer in a fixed order: it is reset, the 12 triangles enter
    // their distances, and the last pass turns the result into values that can be read as floats.
    shader->Dispatch(Kernel(shader, "InitializeSignedDistanceField"), groups);
    shader->Dispatch(construct, ThreadGroupCount(int(cube.indices.size()) / 3));
    shader->Dispatch(Kernel(shader, "FinalizeSignedDistanceField"), groups);

    const auto bits = field->GetData<std::uint32_t>();
    // The buffer holds 32-bit integers that carry the bits of floats, so they are reinterpreted
    // and not converted.
    auto at = [&](int x, int y, int z) { return std::bit_cast<float>(bits[(z * side + y) * side + x]); };
    // Sample (x, y, z) lies at the origin plus 0.1 times its indices. Here that is (0, 1, 0.3),
    // and the face is at z = 0.5. Sample 17 is at z = 0.7, on the other side of it.
    EXPECT_NEAR(at(10, 10, 13), -0.2f, 1e-5f) << "0.2 inside a face";
    EXPECT_NEAR(at(10, 10, 17), 0.2f, 1e-5f) << "0.2 in front of a face";
    // The sample is at (0.7, 1.7, 0) and the nearest edge runs through (0.5, 1.5), so the distance
    // is the root of 0.04 + 0.04.
    EXPECT_NEAR(at(17, 17, 10), std::sqrt(0.08f), 1e-5f) << "off an edge";
    EXPECT_GT(at(0, 0, 0), 1e9f) << "beyond the band";
    EXPECT_EQ(bits[samples], untouched) << "nothing past the grid";
    EXPECT_EQ(bits.back(), untouched);

    // Strands of two vertices; the roots stay where they are, whatever the field.
    const float margin = 0.05f;
    // Vertex 1 is inside the moved cube, 0.05 from the face at z = 0.5, which is the nearest.
    // Vertex 3 is 0.3 above the top and thus well beyond the margin. Vertices 0 and 2 are the
    // roots.
    const std::vector<Vec4> hair{
        {0, 0.1f, 0.45f, 0}, {0.05f, 1.2f, 0.45f, 1}, {0.3f, 1.1f, 0.2f, 0}, {0.3f, 1.8f, 0, 1}};
    const auto positions = Buffer(hair);
    const auto previous = Buffer(hair);
    const int collide = Kernel(shader, "CollideHairVerticesWithSdf_forward");
    shader->SetBuffer(collide, "g_SignedDistanceField", field);
    shader->SetBuffer(collide, "g_HairVertices", positions);
    shader->SetBuffer(collide, "g_PrevHairVertices", previous);
    shader->SetFloat("g_CollisionMargin", margin);
    shader->SetFloat("g_NumHairVerticesPerStrand", 2);
    shader->SetFloat("g_NumTotalHairVertices", 4);
    shader->Dispatch(collide, 1);
    const std::vector<Vec4> p = positions->GetData<Vec4>();
    // The push ends at the margin outside the face: 0.5 + 0.05 = 0.55 in z.
    EXPECT_TRUE(Near(Vec3(p[1]), Vec3(0.05f, 1.2f, 0.5f + margin), 2e-3f)) << "out through the nearest face";
    // The previous position is shifted by the same vector, so that being pushed out gives the
    // vertex no velocity.
    EXPECT_TRUE(Near(Vec3(previous->GetData<Vec4>()[1]) - Vec3(hair[1]), Vec3(p[1]) - Vec3(hair[1])))
        << "with its past";
    EXPECT_EQ(Vec3(p[0]), Vec3(hair[0])) << "a root";
    EXPECT_EQ(Vec3(p[3]), Vec3(hair[3])) << "far outside";
}

TEST_F(StrandKernelsTest, TheFieldTellsInsideByTheMeshsNormalsUnderASharpFold) {
    const Handle<ComputeShader> shader = Shader("NewMaterials/Shaders/HairSim/SDFCollision");
    // A narrow groove along z, open upwards, in a body below it: its bottom runs along the z axis and its walls rise
    // to x = -0.2 and 0.2 at y = 1. Right under the bottom, the nearest point of both walls is the bottom itself, and
    // a sample a little to the side of it lies in front of the plane of the wall across from it.
    const std::vector<Packed3> corners{{0, 0, -0.5f},    {0, 0, 0.5f},     {-0.2f, 1, -0.5f},
                                       {-0.2f, 1, 0.5f}, {0.2f, 1, -0.5f}, {0.2f, 1, 0.5f}};
    // A wall rises from (0, 0) to (-0.2, 1), and (1, 0.2) is at right angles to it, pointing into
    // the groove. The other wall is its mirror image.
    const Vec3 left = glm::normalize(Vec3(1, 0.2f, 0)), right = glm::normalize(Vec3(-1, 0.2f, 0));
    // The two bottom vertices are shared by both walls and carry the mean of the walls' normals,
    // straight up. That mean decides the sign below the bottom. The point (0.1, -0.2) is in front
    // of the left wall's plane, with 0.1 - 0.2 * 0.2 = 0.06, but its product with (0, 1) is -0.2,
    // so it is inside.
    const std::vector<Packed3> normals{
        {0, 1, 0}, {0, 1, 0}, {left.x, left.y, 0}, {left.x, left.y, 0}, {right.x, right.y, 0}, {right.x, right.y, 0}};
    // The walls face into the groove.
    const std::vector<int> indices{0, 3, 1, 0, 2, 3, 0, 1, 5, 0, 5, 4};
    // Skinned a quarter turn about z, so that the groove opens towards -x: the normals turn with it.
    const Mat4 turn = glm::rotate(Mat4(1), glm::radians(90.0f), Vec3(0, 0, 1));
    const auto positions = Unfilled<Packed3>(6);
    const auto turned = Unfilled<Packed3>(6);
    const int skin = Kernel(shader, "BoneSkinning");
    shader->SetBuffer(skin, "g_InitCollMeshVertexPositions", Buffer(corners));
    shader->SetBuffer(skin, "g_InitCollMeshVertexNormals", Buffer(normals));
    shader->SetBuffer(skin, "g_BoneSkinningDatas", Buffer(std::vector<HairSimBoneSkinningData>(6, {.weight0 = 1})));
    shader->SetBuffer(skin, "g_BoneSkinningMatrices", Buffer(std::vector<Mat4>{turn}));
    shader->SetBuffer(skin, "g_CollMeshVertexPositions", positions);
    shader->SetBuffer(skin, "g_CollMeshVertexNormals", turned);
    shader->Dispatch(skin, 1);
    // A quarter turn about z takes (x, y) to (-y, x). Normals that kept their direction would give
    // wrong signs in the turned groove.
    EXPECT_TRUE(Near(ToVec3(turned->GetData<Packed3>()[2]), Vec3(-left.y, left.x, 0)));

    const int side = 21;
    const auto field = Unfilled<std::uint32_t>(side * side * side);
    shader->SetVector("g_Origin", Vec4(-1, -1, -1, 0));
    shader->SetFloat("g_CellSize", 0.1f);
    for (const char* axis : {"g_NumCellsX", "g_NumCellsY", "g_NumCellsZ"})
        shader->SetInt(axis, side);
    WholeFieldBox(*shader, side);
    for (const char* kernel :
         {"InitializeSignedDistanceField", "ConstructSignedDistanceField", "FinalizeSignedDistanceField"})
        shader->SetBuffer(Kernel(shader, kernel), "g_SignedDistanceField", field);
    const int construct = Kernel(shader, "ConstructSignedDistanceField");
    shader->SetBuffer(construct, "g_TrimeshVertexIndices", Buffer(indices));
    shader->SetBuffer(construct, "g_CollMeshVertexPositions", positions);
    // Besides positions and indices the construction gets the skinned normals here; they have to
    // be in the same turned space as the positions.
    shader->SetBuffer(construct, "g_CollMeshVertexNormals", turned);
    const int groups = ThreadGroupCount(side * side * side);
    shader->Dispatch(Kernel(shader, "InitializeSignedDistanceField"), groups);
    shader->Dispatch(construct, 1);
    shader->Dispatch(Kernel(shader, "FinalizeSignedDistanceField"), groups);
    const auto bits = field->GetData<std::uint32_t>();
    // Sample (i, j, k) lies at -1 + 0.1 (i, j, k); the groove's (x, y) is now (-y, x).
    auto at = [&](float x, float y) {
        const Vec3 p = Vec3(turn * Vec4(x, y, 0, 1));
        // Rounded because the turned coordinates come out slightly off the grid, and cutting them
        // off could pick the sample before. The groove's (0.1, -0.2) becomes (0.2, 0.1) and with
        // it sample (12, 11, 10).
        const glm::ivec3 i(glm::round((p + Vec3(1)) * 10.0f));
        return std::bit_cast<float>(bits[(i.z * side + i.y) * side + i.x]);
    };
    // The nearest point is on the bottom line at (0, 0), so the distance is the root of 0.01 +
    // 0.04, negative under the surface. The mirrored sample must agree, whichever wall is entered
    // first.
    EXPECT_NEAR(at(0.1f, -0.2f), -std::sqrt(0.05f), 1e-5f) << "under the bottom, to the side";
    EXPECT_NEAR(at(-0.1f, -0.2f), -std::sqrt(0.05f), 1e-5f) << "to the other side";
    EXPECT_NEAR(at(0, -0.2f), -0.2f, 1e-5f) << "right under the bottom";
    // The distance from (0, 0.5) to the plane of a wall: 0.5 * 0.2 / |(1, 0.2)|.
    EXPECT_NEAR(at(0, 0.5f), 0.1f / std::sqrt(1.04f), 1e-5f) << "in the groove, off both walls";
}

TEST_F(StrandKernelsTest, MeshSkinningSplitsDispatchesOfMoreGroupsThanTheDeviceRuns) {
    const Handle<ComputeShader> shader = Shader("NewMaterials/Shaders/HairSim/VertexSkinning");
    // Just above the limit of one dispatch, so the work has to be split in two and the last ten
    // vertices depend on the second part starting at the right place.
    const int count = HairSim::StrandDispatch::kMaxGroupsX + 10;
    std::vector<Packed3> rest(count);
    // Vertex i starts at x = i, so a result shows which vertex it was computed from.
    for (int i = 0; i < count; ++i)
        rest[i] = {float(i), 0, 0};
    const auto positions = Unfilled<Packed3>(count);
    const auto normals = Unfilled<Packed3>(count);
    const auto tangents = Unfilled<Vec4>(count);
    const int kernel = Kernel(shader, "SkinningVertexs");
    const Mat4 skinning =
        glm::translate(Mat4(1), Vec3(0, 2, 0)) * glm::rotate(Mat4(1), glm::radians(90.0f), Vec3(0, 1, 0));
    // The weights point to the second matrix. If the bone index were ignored, the identity in the
    // first place would leave the vertices unmoved.
    shader->SetBuffer(kernel, "g_SkinningMatrixs", Buffer(std::vector<Mat4>{Mat4(1), skinning}));
    shader->SetBuffer(kernel, "g_SkinningDatas",
                      Buffer(std::vector<HairSimBoneSkinningData>(count, {.boneIndex0 = 1, .weight0 = 1})));
    shader->SetBuffer(kernel, "g_InitialVertexPositions", Buffer(rest));
    shader->SetBuffer(kernel, "g_InitialVertexNormals", Buffer(std::vector<Packed3>(count, {1, 0, 0})));
    shader->SetBuffer(kernel, "g_InitialVertexTangents", Buffer(std::vector<Vec4>(count, Vec4(0, 0, 1, -1))));
    shader->SetBuffer(kernel, "g_VertexPositions", positions);
    shader->SetBuffer(kernel, "g_VertexNormals", normals);
    shader->SetBuffer(kernel, "g_VertexTangents", tangents);
    const auto counters = Count([&] { HairSim::StrandDispatch::DispatchSplit(*shader, kernel, count); });
    EXPECT_EQ(counters.dispatches, 2);
    const auto p = positions->GetData<Packed3>();
    // The quarter turn about y takes +x to -z, and the lift adds 2 in y: vertex 3 goes from (3, 0,
    // 0) to (0, 2, -3).
    EXPECT_TRUE(Near(ToVec3(p[3]), Vec3(0, 2, -3)));
    // The rounding error of the turn grows with the distance from the axis, so the far end needs a
    // wider tolerance.
    EXPECT_TRUE(Near(ToVec3(p[count - 1]), Vec3(0, 2, -(count - 1)), 1e-2f)) << "the last, in the second dispatch";
    EXPECT_TRUE(Near(ToVec3(normals->GetData<Packed3>()[count - 1]), Vec3(0, 0, -1)));
    EXPECT_TRUE(Near(Vec3(tangents->GetData<Vec4>()[count - 1]), Vec3(1, 0, 0)));
    // The fourth value of a tangent is a sign and not a coordinate, so the matrix must leave it
    // alone.
    EXPECT_EQ(tangents->GetData<Vec4>()[count - 1].w, -1);
}

TEST_F(StrandKernelsTest, StrandBonesSkinTheMeshIntoVertexTextures) {
    const Handle<ComputeShader> shader = Shader("NewMaterials/Shaders/HairSim/StrandBoneSkinning");
    // One strand of two bones hanging down from the origin, with the hair's root one up. The strand has swung
    // to stand out along +x.
    const Mat4 root = glm::translate(Mat4(1), Vec3(0, 1, 0));
    // The second bone was bound half a unit below the first, and its inverse bind matrix brings a
    // vertex at (0, -0.5, 0) to the bone's own origin. The mesh vertex 0 further down is that very
    // point.
    const std::vector<Mat4> bindInverse{Mat4(1), glm::translate(Mat4(1), Vec3(0, 0.5f, 0))};
    const auto matrices = Unfilled<Mat4>(2);
    shader->SetInt("g_NumTotalStrands", 1);
    shader->SetInt("g_NumTotalVertices", 2);
    shader->SetMatrix("g_MeshRootSkinningMatrix", root);
    const int bones = Kernel(shader, "CalculateStrandBoneSkinningMatrixs");
    shader->SetBuffer(bones, "g_StrandBonePositions", Buffer(std::vector<Vec4>{{0, 1, 0, 0}, {0.5f, 1, 0, 1}}));
    shader->SetBuffer(bones, "g_MeshBindPoseInverseMatrixs", Buffer(bindInverse));
    shader->SetBuffer(bones, "g_MeshSkinningMatrixsStrandBone", matrices);
    // Fills the matrices that the mesh kernel reads, so it has to run before the mesh is skinned.
    shader->Dispatch(bones, 1);

    // Vertex 0 on the second bone, vertex 1 on an other bone, vertex 2 on a mesh bone outside the map.
    auto texture = [](int vertices) {
        // A vertex takes 4 texels, so a row of 4096 holds 1024 vertices; the height is rounded up
        // and is 1 for 3 vertices. Point filtering keeps neighbouring values from being blended.
        return engine::Create<engine::RenderTexture>(
            engine::RenderTextureDesc{.width = 4096,
                                      .height = (vertices + 1023) / 1024,
                                      .format = engine::TextureFormat::RFloat,
                                      .filterMode = engine::FilterMode::Point});
    };
    const Owned<engine::RenderTexture> positions = texture(3);
    const Owned<engine::RenderTexture> normals = texture(3);
    const Owned<engine::RenderTexture> tangents = texture(3);
    const int mesh = Kernel(shader, "SkinningMeshVertexs");
    shader->SetBuffer(mesh, "g_MeshSkinningMatrixsStrandBone", matrices);
    shader->SetBuffer(mesh, "g_MeshSkinningMatrixsOtherBone",
                      Buffer(std::vector<Mat4>{glm::translate(Mat4(1), Vec3(0, 0, 7))}));
    shader->SetBuffer(mesh, "g_MeshSkinningDatas",
                      Buffer(std::vector<HairSimBoneSkinningData>{{.boneIndex0 = 0, .weight0 = 1},
                                                                  {.boneIndex0 = 1, .weight0 = 1},
                                                                  {.boneIndex0 = 5, .weight0 = 1}}));
    // Mesh bone 0 is strand bone 1, and the -1 of mesh bone 1 leads to the first matrix of the
    // other bones. Mesh bone 5 is past the end of this map and falls back to the root's matrix,
    // which lifts by 1.
    shader->SetBuffer(mesh, "g_MeshBoneIndex2StrandBoneIndexs", Buffer(std::vector<int>{1, -1}));
    shader->SetBuffer(mesh, "g_MeshInitialVertexPositions",
                      Buffer(std::vector<Packed3>{{0, -0.5f, 0}, {0, 0, 0}, {0, 0, 0}}));
    shader->SetBuffer(mesh, "g_MeshInitialVertexNormals", Buffer(std::vector<Packed3>(3, {0, -1, 0})));
    shader->SetBuffer(mesh, "g_MeshInitialVertexTangents", Buffer(std::vector<Vec4>(3, Vec4(1, 0, 0, 1))));
    shader->SetTexture(mesh, "g_MeshVertexPositions", positions);
    shader->SetTexture(mesh, "g_MeshVertexNormals", normals);
    shader->SetTexture(mesh, "g_MeshVertexTangents", tangents);
    HairSim::StrandDispatch::DispatchSplit(*shader, mesh, 3);

    auto read = [](const Handle<engine::RenderTexture>& t, int vertex) {
        const test::Picture picture = test::ReadPixels(t);
        // A vertex keeps x, y and z in the red channel of three texels in a row; vertex 2 starts
        // at texel 8. Only row 0 is read, which is enough for indices below 1024.
        return Vec3(picture.at(vertex * 4, 0).r, picture.at(vertex * 4 + 1, 0).r, picture.at(vertex * 4 + 2, 0).r);
    };
    // The inverse bind matrix takes the vertex to the bone's origin, and the bone now stands at
    // (0.5, 1, 0). The strand's turn from down to +x takes the normal (0, -1, 0) to (1, 0, 0) and
    // the tangent (1, 0, 0) to (0, 1, 0).
    EXPECT_TRUE(Near(read(positions, 0), Vec3(0.5f, 1, 0))) << "the tip of the turned strand";
    EXPECT_TRUE(Near(read(normals, 0), Vec3(1, 0, 0)));
    EXPECT_TRUE(Near(read(tangents, 0), Vec3(0, 1, 0)));
    EXPECT_TRUE(Near(read(positions, 1), Vec3(0, 0, 7)));
    EXPECT_TRUE(Near(read(positions, 2), Vec3(0, 1, 0))) << "the root's";

    // Kept out of a field round a ball under the tip by a margin of 1 cm, written within four cells of its surface as
    // the construction writes it: the tip leaves it upwards, from 0.1 inside it, and from beyond the band's inner
    // edge, where some of the samples round it are unwritten. The root's vertex, far outside, and the vertex outside
    // the grid stay.
    constexpr int kCells = 41;
    // The band is 4 * 0.05 = 0.2 wide on both sides of the surface. The grid reaches 2 units from
    // its origin, so the vertex at z = 7 is outside it and cannot be looked up.
    constexpr float kCell = 0.05f, kMargin = 0.01f, kBand = 4 * kCell;
    const Vec3 origin(-0.5f, 0, -0.5f);
    struct Ball {
        const char* what;
        Vec3 centre;
        float radius;
    };
    // The tip is at (0.5, 1, 0). In the first ball it is 0.1 from the centre and 0.1 deep. In the
    // second it is 0.13 from the centre and 0.22 deep, more than the 0.2 of the band.
    for (const Ball& ball : {Ball{"within the band", Vec3(0.5f, 0.9f, 0), 0.2f},
                             Ball{"at the band's inner edge", Vec3(0.5f, 0.87f, 0), 0.35f}}) {
        std::vector<float> field(kCells * kCells * kCells);
        for (int z = 0; z < kCells; ++z)
            for (int y = 0; y < kCells; ++y)
                for (int x = 0; x < kCells; ++x) {
                    const float d = glm::distance(origin + Vec3(x, y, z) * kCell, ball.centre) - ball.radius;
                    // Samples outside the band hold a huge positive value, even those deep inside
                    // the ball. Blending them with real distances would make the inside look far
                    // away, so the kernel has to tell them apart.
                    field[(z * kCells + y) * kCells + x] = std::abs(d) > kBand ? 1e10f : d;
                }
        shader->SetBuffer(mesh, "g_SignedDistanceField", Buffer(field));
        shader->SetVector("g_Origin", Vec4(origin, 0));
        shader->SetFloat("g_CellSize", kCell);
        for (const char* name : {"g_NumCellsX", "g_NumCellsY", "g_NumCellsZ"})
            shader->SetInt(name, kCells);
        shader->SetFloat("g_CollisionMargin", kMargin);
        shader->SetInt("g_MeshKeepOutOfField", 1);
        // The bone matrices and the other bindings are still those of the first dispatch, so the
        // vertices are skinned from rest again and then pushed, and not pushed on from the former
        // result.
        HairSim::StrandDispatch::DispatchSplit(*shader, mesh, 3);
        // Along the gradient of the blended samples, which leans a little off the ball's normal.
        const Vec3 out = read(positions, 0);
        // In the first ball the tip is expected near y = 0.9 + 0.2 + 0.01 = 1.11. The tolerance is
        // half the margin, so the vertex must at least be out of the ball.
        EXPECT_NEAR(glm::distance(out, ball.centre), ball.radius + kMargin, 0.5f * kMargin) << ball.what;
        EXPECT_GT(glm::normalize(out - ball.centre).y, 0.95f) << ball.what;
        EXPECT_TRUE(Near(read(normals, 0), Vec3(1, 0, 0))) << "turned as before";
        EXPECT_TRUE(Near(read(positions, 1), Vec3(0, 0, 7)));
        EXPECT_TRUE(Near(read(positions, 2), Vec3(0, 1, 0)));
    }
}

TEST_F(StrandKernelsTest, FineStrandsFollowTheirTriangleSkinnedAndShaped) {
    const Handle<ComputeShader> shader = Shader("NewMaterials/Shaders/HairSim/StrandSkinning");
    // One guide of two vertices standing up from the middle of a triangle in the x-z plane, with one follower.
    const std::vector<Packed3> triangle{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const std::vector<Packed3> up(3, {0, 1, 0});
    const std::vector<Vec4> along(3, Vec4(1, 0, 0, 1));
    const Vec3 middle(1.0f / 3, 0, 1.0f / 3);
    // The guide's root is the triangle's middle, which matches the barycentric weights of a third
    // each. The last two entries belong to the follower and are left at zero, to be computed from
    // the guide.
    const std::vector<Vec4> strand{Vec4(middle, 1), Vec4(middle + Vec3(0, 0.2f, 0), 1), Vec4(0), Vec4(0)};
    std::vector<std::pair<const char*, Handle<ComputeBuffer>>> buffers{
        {"g_StrandToTriangleIndices", Buffer(std::vector<int>{0})},
        {"g_StrandToTriangleBarycentric", Buffer(std::vector<Packed3>{{1.0f / 3, 1.0f / 3, 1.0f / 3}})},
        {"g_StrandToTriangleVertexIndices", Buffer(std::vector<int>{0, 1, 2})},
        {"g_StrandToTriangleInitialVertexPositions", Buffer(triangle)},
        {"g_StrandToTriangleInitialVertexNormals", Buffer(up)},
        {"g_StrandToTriangleInitialVertexTangents", Buffer(along)},
        {"g_StrandToTriangleInitialStrandNormals", Unfilled<Packed3>(2)},
        {"g_StrandToTriangleStrandNormals", Unfilled<Packed3>(2)},
        {"g_StrandToTriangleStrandTangents", Unfilled<Vec4>(2)},
        {"g_StrandInitialVertexPositions", Buffer(strand)},
        {"g_StrandInitialVertexPositionsTransformed", Unfilled<Vec4>(4)},
        {"g_StrandSkinningMatrixs", Buffer(std::vector<Mat4>{Mat4(1), glm::translate(Mat4(1), Vec3(5, 0, 0))})},
        {"g_StrandSkinningDatas", Buffer(std::vector<HairSimBoneSkinningData>(3, {.boneIndex0 = 1, .weight0 = 1}))},
        {"g_StrandFollowRootOffset", Buffer(std::vector<Vec4>{Vec4(0), Vec4(0, 0, 0.1f, 0)})},
        {"g_StrandVertexPositions", Unfilled<Vec4>(4)},
        {"g_StrandVertexNormals", Unfilled<Packed3>(4)},
        {"g_StrandVertexTangents", Unfilled<Vec4>(4)},
        {"g_GrowthL2WRotations", Unfilled<Vec4>(4)},
        {"g_GrowthPlaneEquations", Unfilled<Vec4>(4)},
    };
    // The shaped triangle is lifted by 1 and tilted so that its normal is +x.
    std::vector<Packed3> shaped = triangle;
    // The positions are merely lifted and the triangle stays level; the new direction comes from
    // the normals and tangents supplied below. The strand is turned by those and not by the
    // positions.
    for (Packed3& p : shaped)
        p.y += 1;
    buffers.emplace_back("g_StrandToTriangleBlendShapeVertexPositions", Buffer(shaped));
    buffers.emplace_back("g_StrandToTriangleBlendShapeVertexNormals", Buffer(std::vector<Packed3>(3, {1, 0, 0})));
    buffers.emplace_back("g_StrandToTriangleBlendShapeVertexTangents", Buffer(std::vector<Vec4>(3, Vec4(0, 0, 1, 1))));
    shader->SetInt("g_NumFollowHairsPerGuideHair", 1);
    shader->SetInt("g_NumTotalStrands", 2);
    shader->SetInt("g_NumTotalVertices", 4);
    shader->SetInt("g_StrandHaveSkinningDatas", 1);
    auto run = [&](const char* kernel) {
        const int k = Kernel(shader, kernel);
        // Binds the whole list to each kernel, whichever of the buffers it uses, so the results of
        // one kernel reach the next through shared buffers.
        for (const auto& [name, buffer] : buffers)
            shader->SetBuffer(k, name, buffer);
        shader->Dispatch(k, 1);
    };
    // Entry 14 of the list above is `g_StrandVertexPositions`. An entry added before it shifts the
    // index.
    const auto positions = buffers[14].second;
    // The order is a chain: the frame of the triangle at rest, then the skinned guide, then the
    // follower, which is placed from the finished guide.
    for (const char* kernel :
         {"CalculateStrandToTriangleInitialPNTs", "SkinningStrandVertexs", "UpdateFollowStrandVertexs"})
        run(kernel);
    auto p = positions->GetData<Vec4>();
    // The weights name the second matrix, which moves by 5 in x. The follower adds its offset of
    // 0.1 in z to the guide's vertex.
    EXPECT_TRUE(Near(Vec3(p[1]), middle + Vec3(5, 0.2f, 0))) << "skinned with the triangle";
    EXPECT_TRUE(Near(Vec3(p[3]), middle + Vec3(5, 0.2f, 0.1f))) << "the follower";

    // The blend shape path first moves the strand from the rest triangle's frame to the shaped
    // one's, and skins it after that, so the shift by 5 comes on top of the lift by 1.
    for (const char* kernel :
         {"CalculateStrandToTriangleBlendShapeInitialPNTs", "CalculateStrandToTriangleBlendShapePNTs",
          "SkinningStrandVertexs", "UpdateFollowStrandVertexs"})
        run(kernel);
    p = positions->GetData<Vec4>();
    EXPECT_TRUE(Near(Vec3(p[0]), middle + Vec3(5, 1, 0))) << "the root on the shaped triangle";
    // At rest the tip is 0.2 along the normal +y. The shaped normal is +x, so those 0.2 go into x:
    // 5 + 0.2 = 5.2, at the root's height of 1.
    EXPECT_TRUE(Near(Vec3(p[1]), middle + Vec3(5.2f, 1, 0))) << "turned with its normal";
}

TEST_F(StrandKernelsTest, SummedAreaTablesSumEverythingBelowAndLeftInOneBuffer) {
    const Handle<ComputeShader> shader = Shader("NewMaterials/Shaders/HairSim/SummedAreaTableGenerator");
    const int size = 8;
    const Owned<engine::Texture2D> source =
        engine::Create<engine::Texture2D>(size, size, engine::TextureFormat::RGBAFloat);
    std::vector<engine::Color> texels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texels.emplace_back(1, float(x), float(y), 1);
    source->SetPixels(texels);
    const auto table = Unfilled<Packed3>(size * size);
    const int kernel = Kernel(shader, "GenerateSATPowerOf2BufferFloat3");
    shader->SetTexture(kernel, "g_SourceTextureFloat4", source);
    shader->SetBuffer(kernel, "g_TargetBufferFloat3", table);
    shader->SetInt("g_SourceSize", size);
    for (int pass = 0; pass < 3; ++pass) { // 8 is three doublings
        // Each pass doubles the reach of the sums left by the one before, so the passes must run
        // in this order: 1, 2, 4 and then 8 texels. The target is one buffer throughout.
        shader->SetInt("g_PassIndex", pass);
        shader->Dispatch(kernel, size, size);
    }
    const auto sums = table->GetData<Packed3>();
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 5}, {7, 7}}) {
        // The rectangle from the corner to (x, y) holds n texels, and its mean column is x / 2 and
        // its mean row y / 2. For (3, 5) that is n = 4 * 6 = 24, and the sums are 24, 36 and 60.
        const float n = float((x + 1) * (y + 1));
        EXPECT_TRUE(Near(ToVec3(sums[y * size + x]), Vec3(n, n * x / 2, n * y / 2))) << x << " " << y;
    }
}

} // namespace
