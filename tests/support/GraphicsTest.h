#pragma once

#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Screen.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTest.h"

namespace test {

/// Pixels that were read back. Rows count from the bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<engine::Color> pixels;

    engine::Color at(int x, int y) const;
    engine::Color center() const { return at(width / 2, height / 2); }
    /// For looking at: writes `name`.png into the folder named by CORVANTA_TEST_PICTURES, when that is set.
    void Save(const std::string& name) const;
};

Picture ReadPixels(const engine::Handle<engine::Texture>& texture, int layer = 0);
Picture ReadScreen();

/// `EXPECT_TRUE(Near(picture.center(), {1, 0, 0, 1}))`. The tolerance allows for eight bits to a channel.
testing::AssertionResult Near(const engine::Color& actual, const engine::Color& expected, float tolerance = 0.01f);

/// Shapes of size 1 around the origin, with normals, tangents and texture coordinates. The quad faces -z.
engine::Handle<engine::Mesh> MakeQuad();
engine::Handle<engine::Mesh> MakeCube();
engine::Handle<engine::Mesh> MakeSphere();

/// A new node that shows the mesh.
engine::Handle<engine::MeshRenderer> Show(const engine::Handle<engine::Mesh>& mesh,
                                          const engine::Handle<engine::Material>& material,
                                          const engine::Vec3& position = engine::Vec3(0),
                                          const engine::Vec3& scale = engine::Vec3(1));
/// A component on a new node of its own under `parent`, set up before it wakes. A step that draws gets its camera.
template <class T>
engine::Handle<T> AddUnder(const engine::Handle<engine::Node>& parent, const std::function<void(T&)>& setUp = {}) {
    const engine::Handle<engine::Node> node = engine::Node::Create("Part", parent);
    node->SetActive(false);
    if constexpr (requires(T & step) { step.DRRenderEnabled(); })
        node->AddComponent<engine::Camera>();
    const engine::Handle<T> component = node->template AddComponent<T>();
    if (setUp)
        setUp(*component);
    node->SetActive(true);
    return component;
}

/// A material of an embedded shader; throws when there is none of that name.
engine::Handle<engine::Material> MakeMaterial(std::string_view shaderName);

/// An engine with a screen of 64 x 64. Any OpenGL error fails the test.
class GraphicsTest : public EngineTest {
protected:
    GraphicsTest();
    ~GraphicsTest() override;

    /// How far the counters rise during `work`.
    static engine::GraphicsCounters Count(const std::function<void()>& work);

private:
    std::uint64_t m_errorsBefore;
};

} // namespace test
