/*
 * Makes test shapes, puts them in a scene, reads the drawn pixels back and compares their colours.
 * The shapes all come from ShapeBuilder, which turns a function of u and v into vertices and joins
 * them with triangles. A test then usually passes a mesh and a material to Show(), reads a Picture
 * and checks single pixels with Near(). The fixture wraps this in a check that the device's error
 * counter stays where it was.
 */
#include "tests/support/GraphicsTest.h"

#include "engine/base/Error.h"

#include <cstdlib>
#include <fstream>

namespace test {

using namespace engine;

namespace {

/// Collects grids of quads into a mesh.
class ShapeBuilder {
public:
    struct Point {
        Vec3 position, normal, tangent;
    };

    /// Seen from the front, u runs to the right and v upwards.
    template <class Surface>
    void AddGrid(int columns, int rows, Surface surface) {
        // Visits (columns + 1) * (rows + 1) vertices, row by row from the bottom. Both counts must
        // be at least 1, since u and v are divided by them.
        for (int row = 0; row <= rows; ++row) {
            for (int column = 0; column <= columns; ++column) {
                // Counts the vertices of earlier grids too, so several grids can share one mesh.
                // In a first grid of 1 x 1, `here` is 0 and `above` is 2, which gives the
                // triangles 0, 2, 3 and 0, 3, 1.
                const int here = static_cast<int>(m_positions.size());
                const int above = here + columns + 1;
                // The last row and column only close the quads before them and start none of their
                // own.
                if (row < rows && column < columns)
                    m_indices.insert(m_indices.end(), {here, above, above + 1, here, above + 1, here + 1});
                m_uvs.push_back(Vec2(column, row) / Vec2(columns, rows));
                const Point point = surface(m_uvs.back());
                m_positions.push_back(point.position);
                m_normals.push_back(point.normal);
                // The cross product of normal and tangent points against v, so w is -1 to turn the
                // bitangent towards growing v.
                m_tangents.emplace_back(point.tangent, -1);
            }
        }
    }

    // Moves the square by `distance` along its own normal before the turn is applied, so the turn
    // swings it around the origin.
    void AddSquare(const Quat& turn, float distance) {
        AddGrid(1, 1, [&](Vec2 uv) {
            return Point{turn * Vec3(uv - 0.5f, -distance), turn * -kForward, turn * kRight};
        });
    }

    Handle<Mesh> Build() const {
        const Handle<Mesh> mesh = Create<Mesh>();
        mesh->setVertices(m_positions);
        mesh->setNormals(m_normals);
        mesh->setTangents(m_tangents);
        mesh->setUv(0, m_uvs);
        mesh->SetTriangles(m_indices);
        return mesh;
    }

private:
    std::vector<Vec3> m_positions, m_normals;
    std::vector<Vec4> m_tangents;
    std::vector<Vec2> m_uvs;
    std::vector<std::int32_t> m_indices;
};

std::string ToText(const Color& color) {
    return fmt::format("({:.4f}, {:.4f}, {:.4f}, {:.4f})", color.r, color.g, color.b, color.a);
}

} // namespace

Color Picture::at(int x, int y) const {
    // A wrong x would land in a neighbouring row and go unnoticed, hence this check. A wrong y
    // leaves the vector's range, where at() throws.
    if (x < 0 || x >= width)
        throw OutOfRangeError("The pixel is outside the picture.");
    return pixels.at(y * width + x);
}

void Picture::Save(const std::string& name) const {
    const char* folder = std::getenv("CORVANTA_TEST_PICTURES");
    if (!folder)
        return;
    Image image{width, height};
    for (const Color& pixel : pixels) {
        // Clamping comes first because colours may lie outside 0 to 1. The added 0.5 rounds to the
        // nearest byte: 0.5 becomes 128, and 1 stays at 255.
        const Color32 bytes(glm::clamp(pixel, 0.0f, 1.0f) * 255.0f + 0.5f);
        // Alpha is written as opaque, so that a transparent pixel still shows its colour.
        image.rgba.insert(image.rgba.end(), {bytes.r, bytes.g, bytes.b, 255});
    }
    const std::vector<std::uint8_t> png = EncodePng(image);
    std::filesystem::create_directories(folder);
    std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::ssize(png));
}

Picture ReadPixels(const Handle<Texture>& texture, int layer) {
    return {texture->width(), texture->height(), texture->GetPixels(layer)};
}

Picture ReadScreen() {
    const Image image = Screen::ReadFrame();
    Picture picture{image.width, image.height};
    for (auto byte = image.rgba.begin(); byte != image.rgba.end(); byte += 4)
        picture.pixels.push_back(Color(byte[0], byte[1], byte[2], byte[3]) / 255.0f);
    return picture;
}

testing::AssertionResult Near(const Color& actual, const Color& expected, float tolerance) {
    // Each channel is held to the tolerance by itself, alpha included. At 0.01 a channel may be
    // two steps of 1/255 off, but not three. A NaN fails.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Color(tolerance))))
        return testing::AssertionSuccess() << "it is " << ToText(actual);
    return testing::AssertionFailure() << ToText(actual) << " is not " << ToText(expected);
}

Handle<Mesh> MakeQuad() {
    ShapeBuilder builder;
    builder.AddSquare(kNoRotation, 0);
    return builder.Build();
}

Handle<Mesh> MakeCube() {
    ShapeBuilder builder;
    // Four turns about y make the sides, two about x the top and bottom. The faces share no
    // vertices, 24 in all, which keeps the normals flat.
    for (const Vec2 angles : {Vec2(0, 0), Vec2(0, 90), Vec2(0, 180), Vec2(0, 270), Vec2(90, 0), Vec2(270, 0)})
        builder.AddSquare(Euler(Vec3(angles, 0)), 0.5f);
    return builder.Build();
}

Handle<Mesh> MakeSphere() {
    ShapeBuilder builder;
    // Pitch runs from -90 to 90 degrees and yaw from 180 to -180, so the middle of the texture
    // faces -z. The first and last columns coincide but differ in u, and the rows at the poles
    // shrink to a point.
    builder.AddGrid(48, 24, [](Vec2 uv) {
        const Quat turn = Euler(180 * (uv.y - 0.5f), -360 * (uv.x - 0.5f), 0);
        return ShapeBuilder::Point{turn * -kForward * 0.5f, turn * -kForward, turn * kRight};
    });
    return builder.Build();
}

Handle<MeshRenderer> Show(const Handle<Mesh>& mesh, const Handle<Material>& material, const Vec3& position,
                          const Vec3& scale) {
    const Handle<Node> node = Node::Create("Shape");
    node->setLocalPosition(position);
    node->setLocalScale(scale);
    const Handle<MeshRenderer> renderer = node->AddComponent<MeshRenderer>();
    renderer->setSharedMesh(mesh);
    renderer->setSharedMaterial(material);
    return renderer;
}

Handle<Material> MakeMaterial(std::string_view shaderName) {
    const Handle<Shader> shader = Shader::Find(shaderName);
    if (!shader)
        throw KeyNotFoundError(fmt::format("There is no shader \"{}\".", shaderName));
    return Create<Material>(shader);
}

// The count is taken before the resize, so errors during this set-up fail the test too.
GraphicsTest::GraphicsTest() : m_errorsBefore(GraphicsDevice::counters().errors) {
    Screen::Resize(64, 64);
    GraphicsDevice::Finish(); // Makes the context current for tests that call OpenGL themselves.
}

GraphicsTest::~GraphicsTest() {
    EXPECT_EQ(GraphicsDevice::counters().errors, m_errorsBefore) << "OpenGL reported an error; see the log.";
}

GraphicsCounters GraphicsTest::Count(const std::function<void()>& work) {
    const GraphicsCounters before = GraphicsDevice::counters();
    work();
    GraphicsCounters rise = GraphicsDevice::counters();
    // Only the counters listed here become differences; one left out would come back as its
    // running total.
    for (const auto counter : {&GraphicsCounters::programsCompiled, &GraphicsCounters::programsLoaded,
                               &GraphicsCounters::objectsCreated, &GraphicsCounters::draws,
                               &GraphicsCounters::dispatches, &GraphicsCounters::copies, &GraphicsCounters::errors}) {
        rise.*counter -= before.*counter;
    }
    return rise;
}

} // namespace test
