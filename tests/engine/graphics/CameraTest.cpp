/*
 * Renders small scenes through cameras and checks single pixels, draw counts and the order of
 * callbacks. The fixture supplies an orthographic camera and a quad; a test shows objects, runs a
 * frame or calls Render directly, then reads the screen or a target texture back. Later fixtures
 * build on the same setup for skinned meshes, whose bones, blend shapes and vertex edits must all
 * have been applied by the time the camera draws. The last test replaces the running engine with
 * one that presents to a surface of its own.
 */
#include "engine/base/Error.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/Surface.h"
#include "tests/engine/graphics/Shaders.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl31.h>

namespace test {
namespace {

using namespace engine;
using testing::ElementsAre;

// Colour is weighted by its alpha. Depth is tested but not written, so such a surface can be
// hidden by an opaque one in front without hiding anything behind itself.
constexpr const char* kBlended = "@queue transparent\n@blend srcAlpha oneMinusSrcAlpha one one\n@depthWrite off";

// Records the callbacks in the order they arrive, and lets a test run code inside one of them by
// putting a function under its name in actions. Without an effect, OnRenderImage writes nothing to
// the destination.
class Hooks : public Component, public CameraHooks, public CameraObserver {
public:
    void OnPreRender() override { Call("pre"); }
    void OnPostRender() override { Call("post"); }
    void OnCameraPostRender(Handle<Camera>) override { Call("observer"); }
    void OnRenderImage(Handle<RenderTexture> source, Handle<RenderTexture> destination) override {
        Call("image");
        if (effect)
            Graphics::Blit(source, destination, effect);
    }

    std::vector<std::string> calls;
    std::map<std::string, std::function<void()>> actions;
    Handle<Material> effect;

private:
    void Call(const std::string& name) {
        calls.push_back(name);
        // Looking the name up first keeps operator[] from inserting an empty function, which would
        // throw when called.
        if (actions.contains(name))
            actions[name]();
    }
};

/// The camera sees x and y from -4 to 4, eight pixels to the metre.
class CameraTest : public GraphicsTest {
protected:
    // Looks along +z from z = -10, so of two objects the one with the larger z is farther away.
    // Half the view's height is 4, which makes 8 units over the 64 pixels.
    static Handle<Camera> AddCamera() {
        const auto added = Node::Create("Camera")->AddComponent<Camera>();
        added->node()->setPosition({0, 0, -10});
        added->setOrthographic(true);
        added->setOrthographicSize(4);
        return added;
    }

    // Takes world coordinates on the camera's plane: x = -3 is column 32 - 24 = 8. The cast cuts
    // fractions off, so a point belongs to the pixel that contains it.
    static Color At(float x, float y) {
        return ReadScreen().at(static_cast<int>(32 + 8 * x), static_cast<int>(32 + 8 * y));
    }

    Handle<Camera> camera = AddCamera();
    Handle<Mesh> quad = MakeQuad();
};

TEST_F(CameraTest, ThingsAppearWhereTheProjectionSays) {
    Screen::Resize(96, 64);
    camera->setOrthographic(false);
    camera->setFieldOfView(90);
    camera->node()->setPosition({1, 0, 0});
    camera->node()->setEulerAngles({0, 90, 0});
    // A scaled camera node must not scale the view; the positions expected below hold for a scale
    // of 1.
    camera->node()->setLocalScale(Vec3(3));
    const Vec3 point(5, 1, -2); // Four ahead, two to the right, one up.
    Show(MakeCube(), Flat(kRed), point, Vec3(0.4f));
    Frame();

    // With a field of 90 degrees the view reaches 4 up at a distance of 4, so 32 pixels span 4
    // units. Two to the right is 48 + 16 = 64, and one up is 32 + 8 = 40. Column 32 is where a
    // mirrored view would put the cube.
    EXPECT_EQ(ReadScreen().at(64, 40), kRed);
    EXPECT_EQ(ReadScreen().at(32, 40), kNothing);
    EXPECT_TRUE(Near({camera->WorldToScreenPoint(point), 0}, {64, 40, 4, 0}));
    const Ray ray = camera->ScreenPointToRay({64, 40});
    EXPECT_TRUE(Near({ray.origin + ray.direction * glm::distance(ray.origin, point), 0}, {point, 0}));
}

TEST_F(CameraTest, BackFacesMasksAndTheFrustumCull) {
    Show(quad, Flat(kRed), {-3, 0, 0})->node()->setEulerAngles({0, 180, 0});
    Show(quad, Flat(kRed), {-1, 0, 0}, {-1, 1, 1});
    Show(quad, Flat(kRed), {1, 0, 0})->node()->setLayer(31);
    Show(quad, Flat(kRed), {3, 0, 0})->setEnabled(false);
    Show(quad, Flat(kRed), {5, 0, 0});
    // A mask of 1 holds layer 0 alone, which leaves out the quad on layer 31.
    camera->setCullingMask(1);
    // The quad on layer 31, the disabled one and the one at x = 5, beyond the view's edge at 4,
    // are not drawn. The quad turned by 180 degrees still counts as a draw, because its faces are
    // dropped only while it is being drawn.
    EXPECT_EQ(Count([&] { Frame(); }).draws, 2);
    EXPECT_EQ(At(-3, 0), kNothing);
    EXPECT_EQ(At(-1, 0), kRed) << "A mirrored object keeps its front.";
    EXPECT_EQ(At(1, 0), kNothing);
}

TEST_F(CameraTest, TransparentObjectsBlendFromBackToFrontOverOpaqueOnes) {
    // Shown nearest first, so drawing in the order of creation would give another colour. White at
    // z = 3 is hidden by opaque blue at z = 2. Green over blue gives (0, 0.5, 0.5), and red over
    // that gives (0.5, 0.25, 0.25).
    Show(quad, Flat({1, 0, 0, 0.5f}, kBlended), {0, 0, 0});
    Show(quad, Flat({0, 1, 0, 0.5f}, kBlended), {0, 0, 1});
    Show(quad, Flat({1, 1, 1, 0.5f}, kBlended), {0, 0, 3});
    Show(quad, Flat(kBlue), {0, 0, 2});
    Frame();
    EXPECT_TRUE(Near(At(0, 0), {0.5f, 0.25f, 0.25f, 1}));
}

TEST_F(CameraTest, SubMeshesTakeTheirMaterials) {
    quad->SetTriangles({0, 2, 3}, 0);
    quad->SetTriangles({}, 1);
    quad->SetTriangles({0, 3, 1}, 2);
    const auto renderer = Show(quad, {}, Vec3(0), Vec3(8));
    // Three sub-meshes meet four materials. The empty second sub-mesh has no material and draws
    // nothing, and the material left over draws the last sub-mesh once more: half blue over green
    // gives (0, 0.5, 0.5).
    renderer->setSharedMaterials({Flat(kRed), {}, Flat(kGreen), Flat({0, 0, 1, 0.5f}, kBlended)});
    Frame();
    EXPECT_EQ(At(-2, 2), kRed);
    EXPECT_TRUE(Near(At(2, -2), {0, 0.5f, 0.5f, 1}));
    // The quad has vertices 0 to 3, so index 4 is refused as it is set.
    EXPECT_THROW(quad->SetTriangles({0, 1, 4}), OutOfRangeError);

    // Shortening the vertices leaves the indices already stored pointing past the end. That is
    // noticed at the next render, not here.
    quad->setVertices({Vec3(0)});
    EXPECT_THROW(camera->Render(), OutOfRangeError);
}

TEST_F(CameraTest, ReplacementMatchesTagsAndKeepsTheMaterialsValues) {
    Show(quad, Flat({0.25f, 0, 0, 1}, "@tag Kind Solid"), {-2, 0, 0});
    Show(quad, Flat(kRed, "@tag Kind Other"), {0, 0, 0});
    Show(quad, Flat(kRed), {2, 0, 0});
    // Each pass writes a single channel, so the pixel tells which passes ran. The fragment repeats
    // the red of the object's own _Color, which shows that the material's values reach the
    // replacement shader.
    const auto replacement =
        MeshMaterial("@pass\n@tag Kind Solid\n@colorMask g\n@pass\n@tag Kind Clip\n@colorMask b", "_Color.rrrr");
    camera->RenderWithShader(replacement->shader(), "Kind");
    // Only the pass tagged Solid matches this object, and it writes the red value 0.25 into green.
    EXPECT_TRUE(Near(At(-2, 0), {0, 0.25f, 0, 0}));
    EXPECT_EQ(At(0, 0), kNothing);
    EXPECT_EQ(At(2, 0), kNothing);

    camera->RenderWithShader(replacement->shader(), "");
    // Both passes ran on the untagged quad, each writing red's 1 into its channel.
    EXPECT_EQ(At(2, 0), Color(0, 1, 1, 0));
}

TEST_F(CameraTest, AKeywordToDrawKeepsToTheShadersThatHaveIt) {
    Show(quad, Flat(kRed, "@keywords READS_IT OTHER"), {-2, 0, 0});
    Show(quad, Flat(kGreen, "@keywords OTHER"), {0, 0, 0});
    Show(quad, Flat(kBlue), {2, 0, 0});
    camera->setDrawnKeyword("READS_IT");
    // Of the three shaders, one declares READS_IT; the other two objects are left out without
    // costing a draw.
    EXPECT_EQ(Count([&] { Frame(); }).draws, 1);
    EXPECT_EQ(At(-2, 0), kRed);
    EXPECT_EQ(At(0, 0), kNothing);
    EXPECT_EQ(At(2, 0), kNothing);

    camera->setDrawnKeyword("");
    Frame();
    EXPECT_EQ(At(2, 0), kBlue);
}

TEST_F(CameraTest, CamerasRenderByDepthIntoTheirRectangles) {
    const auto under = AddCamera();
    under->setDepth(-1);
    under->setBackgroundColor(kBlue);
    camera->setBackgroundColor(kGreen);
    // Covers columns 32 to 63 and rows 0 to 15. The camera of depth -1 draws first over the whole
    // screen, so its blue stays just outside: at column 31 and at row 16.
    camera->setPixelRect({32, 0, 32, 16});
    Frame();
    EXPECT_EQ(ReadScreen().at(32, 15), kGreen);
    EXPECT_EQ(ReadScreen().at(31, 15), kBlue);
    EXPECT_EQ(ReadScreen().at(32, 16), kBlue);
}

TEST_F(CameraTest, HooksRunInOrderAndANestedRenderRestoresTargetAndView) {
    const auto inner = AddCamera();
    // Disabled, so it renders when the hook calls Render and not as part of the frame.
    inner->setEnabled(false);
    inner->setTargetTexture(MakeTarget());
    inner->setBackgroundColor(kBlue);
    inner->node()->setPosition({50, 0, 0});
    const auto hooks = camera->node()->AddComponent<Hooks>();
    Camera::AddObserver(hooks);
    hooks->effect =
        ScreenMaterial("uniform sampler2D _MainTex; void main() { o_Color = texture(_MainTex, v_Uv).grba; }");
    hooks->actions["post"] = [&] {
        inner->Render();
        // A camera that is in the middle of rendering refuses to start again.
        EXPECT_THROW(camera->Render(), InvalidOperationError);
        // Drawn after the nested render, at a place the inner camera at x = 50 cannot see. It
        // lands at (2, 2) only if the outer camera's target and view are back in force. The image
        // effect then swaps red and green, so the quad shows as green.
        Graphics::DrawMeshNow(quad, TRS({2, 2, 0}, kNoRotation, Vec3(1)), Flat(kRed), 0);
    };
    Frame();
    // The first observer call comes from the inner camera and the second from the outer one; the
    // hooks of the outer camera's node are not called for the inner one.
    EXPECT_THAT(hooks->calls, ElementsAre("pre", "post", "observer", "observer", "image"));
    EXPECT_EQ(At(2, 2), kGreen);
    EXPECT_EQ(ReadPixels(inner->targetTexture()).center(), kBlue);
}

TEST_F(CameraTest, HookMayThrowOrDestroyTheCamera) {
    const auto hooks = camera->node()->AddComponent<Hooks>();
    camera->setTargetTexture(MakeTarget());
    hooks->actions["post"] = [] { throw std::runtime_error("broken hook"); };
    Frame();
    EXPECT_TRUE(Logged("broken hook"));
    // A frame logs the hook's error and carries on, while a direct call passes it to the caller.
    // Either way no target may stay active.
    EXPECT_THROW(camera->Render(), std::runtime_error);
    EXPECT_FALSE(Graphics::activeTarget().colors[0]);

    hooks->actions["post"] = [&] {
        // The target goes first because it is reached through the camera, which the next line
        // destroys together with the hook that is running.
        DestroyImmediate(camera->targetTexture());
        DestroyImmediate(camera->node());
    };
    EXPECT_NO_THROW(camera->Render());
}

TEST_F(CameraTest, CommandBuffersRunAroundTheOpaqueQueue) {
    Show(quad, Flat(kRed, "@depthTest greater"), {-2, 0, 0});
    Show(quad, Flat(kGreen, "@queue transparent\n@depthTest always"), {2, 0, 0});
    const auto clearToNear = std::make_shared<CommandBuffer>();
    // Clears depth to 0, the nearest value, so that the red quad passes its unusual test for
    // greater depth.
    clearToNear->ClearRenderTarget(true, true, kNothing, 0);
    const auto addBlue = std::make_shared<CommandBuffer>();
    addBlue->Blit({}, {}, ScreenMaterial("@blend one one\nvoid main() { o_Color = vec4(0, 0, 1, 0); }"));
    camera->AddCommandBuffer(CameraEvent::BeforeOpaque, clearToNear);
    camera->AddCommandBuffer(CameraEvent::AfterOpaque, addBlue);
    Frame();
    // Red plus the added blue. The green quad is transparent and so is drawn after the blue was
    // added, which leaves it pure green.
    EXPECT_EQ(At(-2, 0), Color(1, 0, 1, 1));
    EXPECT_EQ(At(2, 0), kGreen);

    camera->RemoveCommandBuffer(CameraEvent::BeforeOpaque, clearToNear);
    Frame();
    // Without the clear to 0 the red quad fails its depth test, and the added blue is all that is
    // left.
    EXPECT_EQ(At(-2, 0), Color(0, 0, 1, 0));
}

TEST_F(CameraTest, QueuedDrawsLastOneFrameAndKeepToTheirCamera) {
    Graphics::QueuedDraw crowd{.mesh = quad, .material = Flat(kRed), .camera = camera};
    // Properties of the draw override the material's red for both instances.
    crowd.properties.SetColor("_Color", kGreen);
    Graphics::DrawMeshInstanced(
        crowd, std::array{TRS({-2, 0, 0}, kNoRotation, Vec3(1)), TRS({2, 0, 0}, kNoRotation, Vec3(1))});
    Graphics::DrawMesh({.mesh = quad, .material = Flat(kRed)}, TRS({0, 2, 0}, kNoRotation, Vec3(1)));
    const auto gone = AddCamera();
    Graphics::DrawMesh({.mesh = quad, .material = Flat(kRed), .camera = gone}, Mat4(1));
    DestroyImmediate(gone);

    // The two instances make one draw and the quad at (0, 2) another. The draw meant for the
    // destroyed camera is dropped, and the next frame starts with an empty queue.
    EXPECT_EQ(Count([&] { Frame(); }).draws, 2);
    EXPECT_EQ(At(-2, 0), kGreen);
    EXPECT_EQ(At(2, 0), kGreen);
    EXPECT_EQ(At(0, 2), kRed);
    EXPECT_EQ(Count([&] { Frame(); }).draws, 0);
}

TEST_F(CameraTest, ProceduralDrawCountsVerticesAndInstances) {
    const auto material = Create<Material>(Shader::FromSource(R"(@shader "Test/Procedural"
        @blend one one
        @vertex
        void main() { gl_Position = vec4(gl_VertexID == 2 ? 3 : -1, gl_VertexID == 1 ? 3 : -1, 0, 1); }
        @fragment
        out vec4 o_Color;
        void main() { o_Color = vec4(0.2); })"));
    // Three vertices make one triangle that covers the screen, with corners (-1, -1), (-1, 3) and
    // (3, -1). Four instances add 0.2 each, which gives 0.8.
    Graphics::DrawProceduralNow(material, 0, 3, 4);
    EXPECT_TRUE(Near(At(3, 3), Color(0.8f)));
}

TEST_F(CameraTest, MultisampledTargetSoftensEdges) {
    camera->setTargetTexture(
        Create<RenderTexture>(RenderTextureDesc{.width = 8, .height = 8, .depthBits = 24, .samples = 4}));
    // Eight pixels cover eight units, so each is one unit wide. The quad spans x from -3.5 to 0.5:
    // it fills column 3 and half of column 4.
    Show(quad, Flat(kRed), {-1.5f, 0, 0}, Vec3(4));
    Frame();
    Graphics::Blit(camera->targetTexture(), MakeTarget(8, TextureFormat::ARGB32));
    EXPECT_TRUE(Near(ReadPixels(camera->targetTexture()).at(4, 4), kRed * 0.5f));
    EXPECT_EQ(ReadPixels(camera->targetTexture()).at(3, 4), kRed);
}

TEST_F(CameraTest, SkyboxShowsTheFaceAhead) {
    const auto cube = Create<Cubemap>(2);
    // Face 0 is +x. The camera looks along +z and so sees blue, until the rotation by -90 brings
    // the red face ahead.
    for (int face = 0; face < 6; ++face)
        cube->SetPixels(std::vector(4, face == 0 ? kRed : kBlue), face);
    Graphics::setSkybox(MakeMaterial("Engine/Skybox"));
    Graphics::skybox()->SetTexture("_Tex", cube);
    camera->setClearFlags(CameraClearFlags::Skybox);
    camera->setOrthographic(false);
    Frame();
    EXPECT_EQ(At(0, 0), kBlue);
    Graphics::skybox()->SetFloat("_Rotation", -90);
    Frame();
    EXPECT_EQ(At(0, 0), kRed);
}

/// A quad whose left edge follows the first bone, and whose right edge follows both bones equally.
class SkinningTest : public CameraTest {
protected:
    SkinningTest() {
        const BoneWeight left{{0}, {1}};
        // Bone 0 is named three times, and its shares 0.25 + 0.125 + 0.125 add up to the same 0.5
        // that bone 1 has.
        const BoneWeight right{{0, 0, 0, 1}, {0.25f, 0.125f, 0.125f, 0.5f}};
        quad->setBoneWeights({left, right, left, right});
        // The second pose undoes the tip's resting place at x = 1, so the mesh keeps its shape
        // until a bone moves.
        quad->setBindPoses({Mat4(1), TRS({-1, 0, 0}, kNoRotation, Vec3(1))});
        tip->setLocalPosition({1, 0, 0});
        renderer->setBones({root, tip});
        renderer->setSharedMesh(quad);
        renderer->setSharedMaterial(Flat(kRed));
    }

    // Must stay declared before tip, whose initialiser uses it as the parent.
    Handle<Node> root = Node::Create("Root");
    Handle<Node> tip = Node::Create("Tip", root);
    Handle<SkinnedMeshRenderer> renderer = Node::Create("Skin")->AddComponent<SkinnedMeshRenderer>();
};

TEST_F(SkinningTest, VerticesFollowTheirBonesWhereverTheRendererIs) {
    renderer->node()->setPosition({100, 0, 0});
    root->setPosition({0, 2, 0});
    // The tip moves 4 from its rest at 1. The right edge takes half of that, 0.5 + 2 = 2.5, while
    // the left edge stays at -0.5. The renderer's own position of 100 plays no part.
    tip->setLocalPosition({5, 0, 0});
    Frame();
    EXPECT_EQ(At(2.4f, 2), kRed);
    EXPECT_EQ(At(2.6f, 2), kNothing);
    EXPECT_EQ(At(-0.6f, 2), kNothing);
    EXPECT_FLOAT_EQ(renderer->bounds().min().y, 1.5f);
}

TEST_F(SkinningTest, NormalsStayPerpendicularUnderUnevenScale) {
    quad->setNormals(std::vector(4, glm::normalize(Vec3(1, 1, 0))));
    renderer->setSharedMaterial(MeshMaterial("", "vec4(v_Normal, 1)"));
    root->setLocalScale({3, 4, 1});
    Show(quad, renderer->sharedMaterial(), {3, 0, 0}, {1.5f, 2, 1});
    Frame();
    // Normals scale by the inverse: (1/3, 1/4) normalised is (0.8, 0.6). The unskinned quad has
    // the same ratio of scales, 1.5 to 2, so both paths must agree.
    EXPECT_TRUE(Near(At(0, 0), {0.8f, 0.6f, 0, 1}));
    EXPECT_TRUE(Near(At(3, 0), {0.8f, 0.6f, 0, 1}));
}

TEST_F(SkinningTest, BlendShapesAndEditsComeBeforeTheBones) {
    quad->AddBlendShape({"up", std::vector(4, Vec3(0, 2, 0))});
    root->setLocalScale(Vec3(2));
    renderer->SetBlendShapeWeight(0, 50);
    Frame();
    // Half of the shape's 2 lifts the quad by 1, and the root then doubles that to 2. Applied
    // after the bones, the shape would have left the centre at 1.
    EXPECT_EQ(At(0, 2), kRed);
    EXPECT_EQ(At(0, 0), kNothing);

    renderer->SetBlendShapeWeight(0, 0);
    Frame();
    EXPECT_EQ(At(0, 0), kRed);
    quad->setVertices({{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {2, 2, 0}});
    Frame();
    EXPECT_EQ(At(3, 3), kRed);
}

TEST_F(SkinningTest, WarmFrameSkinsOnceAndCreatesNothing) {
    AddCamera()->setTargetTexture(MakeTarget());
    camera->node()->AddComponent<Hooks>()->effect = MakeMaterial("Engine/Copy");
    Frame();
    tip->setLocalPosition({2, 0, 0});
    // The first frame has made what is needed, and moving the tip makes the skinned vertices
    // stale. Two cameras draw the mesh and the effect adds a third draw, but both cameras share
    // one skinning dispatch. With nothing moved, the next frame needs none.
    const GraphicsCounters frame = Count([&] { Frame(); });
    EXPECT_EQ(frame.draws, 3);
    EXPECT_EQ(frame.dispatches, 1);
    EXPECT_EQ(frame.programsCompiled, 0);
    EXPECT_EQ(frame.objectsCreated, 0);
    EXPECT_EQ(Count([&] { Frame(); }).dispatches, 0);
}

/// An off-screen stand-in for a host's window, which notes its corner pixel at each swap.
class PbufferSurface : public Surface {
public:
    // Relies on the EGL display having been initialised already, since nothing here does so.
    PbufferSurface() : m_display(eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr)) {
        const EGLint wanted[] = {
            EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_ALPHA_SIZE, 8, EGL_NONE};
        const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint found = 0;
        eglChooseConfig(m_display, wanted, &config, 1, &found);
        m_surface = eglCreatePbufferSurface(m_display, config, size);
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, version);
    }
    ~PbufferSurface() override {
        // A context that is still current would not be freed by eglDestroyContext until it is
        // released.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        eglDestroySurface(m_display, m_surface);
    }

    void MakeCurrent() override { eglMakeCurrent(m_display, m_surface, m_surface, m_context); }
    void SwapBuffers() override {
        // Framebuffer 0 is the pbuffer itself. Its corner (15, 15) lies outside an 8 by 8 picture,
        // so it shows whether the picture was stretched over the surface.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(15, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &shown.emplace_back());
    }

    std::vector<Color32> shown;

private:
    EGLDisplay m_display;
    EGLSurface m_surface;
    EGLContext m_context;
};

TEST_F(CameraTest, HostSurfaceGetsEveryFrame) {
    PbufferSurface surface;
    // The old engine is shut down before the new one starts, and the fixture's camera belonged to
    // the old one, so another is added below.
    runningEngine.reset();
    runningEngine.emplace(ApplicationInfo{&host}, DisplaySettings{8, 8, &surface, "Mali-T880"});
    EXPECT_EQ(GraphicsDevice::name(), "Mali-T880");
    camera = AddCamera();
    camera->setBackgroundColor(kGreen);
    Frame();
    camera->setEnabled(false);
    Screen::Resize(16, 16);
    // No camera is enabled now, so whatever is swapped in must be the picture kept from the frame
    // before.
    Frame();
    ASSERT_EQ(surface.shown.size(), 2);
    EXPECT_EQ(surface.shown[1], Color32(0, 255, 0, 255)) << "The picture stays, stretched to the new size.";
    // The surface is local to this test, so the engine that points to it has to go first.
    runningEngine.reset();
}

} // namespace
} // namespace test
