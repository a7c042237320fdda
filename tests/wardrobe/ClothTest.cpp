#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Texture.h"
#include "io/ASerialization.h"
#include "io/DataChunk.h"
#include "tessil/api/wardrobe.h"
#include "tests/support/GraphicsTest.h"

#include <GLES3/gl31.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <tuple>

namespace {

using test::ReadPixels;

// A sheet of 41 x 25 = 1,025 vertices, a metre square in the plane z = 0, one bone at the origin.
constexpr int kColumns = 41;
constexpr int kRows = 25;
constexpr std::uint32_t kVertexCount = kColumns * kRows;

Ref<ADE::MeshDataEntity> Sheet() {
    ADE::MeshDataEntity::Contents contents{.trianglesGroup = {{}}, .skin = {.bindPoses = {Mat4(1)}}};
    contents.skin.boneNames = {engine::NameHash("Knee")};
    contents.skin.rootBoneName = engine::NameHash("Knee");
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            contents.channels.vertices.emplace_back(column / float(kColumns - 1), -row / float(kRows - 1), 0);
            contents.channels.normals.emplace_back(0, 0, 1);
            contents.channels.tangents.emplace_back(1, 0, 0, 1);
            contents.skin.boneWeights.push_back({.weight0 = 1});
        }
    }
    std::vector<std::int32_t>& triangles = contents.trianglesGroup.front();
    for (int row = 0; row + 1 < kRows; ++row) {
        for (int column = 0; column + 1 < kColumns; ++column) {
            const int v = row * kColumns + column;
            triangles.insert(triangles.end(), {v, v + kColumns, v + 1, v + 1, v + kColumns, v + kColumns + 1});
        }
    }
    const auto mesh = MakeRef<ADE::MeshDataEntity>();
    mesh->Assign(contents);
    return mesh;
}

/// Every vertex moved by the same amount in each frame.
std::vector<Vec3> UniformFrames(std::initializer_list<Vec3> offsets) {
    std::vector<Vec3> displacements;
    for (const Vec3 offset : offsets)
        displacements.insert(displacements.end(), kVertexCount, offset);
    return displacements;
}

class ClothTest : public test::GraphicsTest {
protected:
    ClothTest() {
        // "sway" moves everything 10 cm towards +z and back; "lean" holds 20 cm to +x.
        clips->AddClip("sway", kVertexCount, UniformFrames({Vec3(0), Vec3(0, 0, 0.1f)}));
        clips->AddClip("lean", kVertexCount, UniformFrames({Vec3(0.2f, 0, 0)}));
        const Ref<AIO::DataChunk> chunk = AIO::ASerialization::SaveToDataChunk(Sheet());
        result = Cloth_AvatarCloth_Initialize(cloth.get(), chunk->nativeHandle(), 0, clips->nativeHandle(), nullptr, 0,
                                              false);
    }

    /// Poses the sheet with its bone at `knee` and `legScale`, and returns where vertex `v` is.
    void Frame(const char* current, float time, const char* next = "", float nextTime = 0, float transition = 0,
               Mat4 knee = Mat4(1), float legScale = 1) {
        AModules_AvatarCloth_CalculateFrameData(cloth.get(), nullptr, 0, glm::value_ptr(Mat4(1)), legScale,
                                                glm::value_ptr(knee), 1, Hash(current), time, Hash(next), nextTime,
                                                transition);
    }
    static std::uint32_t Hash(const char* name) {
        return *name ? static_cast<std::uint32_t>(engine::NameHash(name)) : 0;
    }

    /// The four texels of vertex `v` in one of the textures.
    Vec4 Texels(std::uint32_t name, std::uint32_t v) {
        const Handle<engine::Texture2D> texture =
            engine::Create<engine::Texture2D>(4096, 2, engine::TextureFormat::RFloat, false, name);
        const test::Picture picture = ReadPixels(texture);
        engine::Destroy(texture);
        const std::size_t first = 4 * v;
        return {picture.pixels[first].r, picture.pixels[first + 1].r, picture.pixels[first + 2].r,
                picture.pixels[first + 3].r};
    }
    Vec3 Position(std::uint32_t v) { return Texels(result.posTexHandle, v); }

    ABase::NativeRef cloth = ABase::NativeRef::Adopt(AModules_AvatarCloth_New(), "AvatarCloth.New");
    Ref<ADE::AvatarClothAnimationSetDataEntity> clips = MakeRef<ADE::AvatarClothAnimationSetDataEntity>();
    AModules_AvatarCloth_InitializeResult result{};
};

// The vertex in the last row, in the middle: 0.5 m right of the bone and 1 m below it.
constexpr std::uint32_t kHem = (kRows - 1) * kColumns + kColumns / 2;

} // namespace

TEST_F(ClothTest, ThreeTexturesOfTwoRowsHoldTheRestShapeOfAThousandAndTwentyFiveVertices) {
    ASSERT_NE(result.posTexHandle, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    for (const std::uint32_t name : {result.posTexHandle, result.normalTexHandle, result.tangentsTexHandle}) {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint width = 0, height = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(std::tuple(width, height, format), std::tuple(4096, 2, GL_R32F));
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    // Vertex 1,024, the first of the second row of texels, is the last of the sheet's last row.
    EXPECT_EQ(Texels(result.posTexHandle, 1024), Vec4(1, -1, 0, 1));
    EXPECT_EQ(Texels(result.normalTexHandle, kHem), Vec4(0, 0, 1, 0));
    EXPECT_EQ(Texels(result.tangentsTexHandle, kHem), Vec4(1, 0, 0, 1));
}

// The sheet spans x 0 to 1 and y -1 to 0; "lean" takes it 20 cm to +x and "sway" 10 cm to +z.
TEST_F(ClothTest, TheBoundsHoldTheRestAndEveryFrameOfEveryClip) {
    EXPECT_EQ(glm::make_vec3(result.boundsMin), Vec3(0, -1, 0));
    EXPECT_EQ(glm::make_vec3(result.boundsMax), Vec3(1.2f, 0, 0.1f));
}

TEST_F(ClothTest, ClipsAreSampledBetweenFramesAndLoop) {
    const Vec3 rest(0.5f, -1, 0);
    const struct {
        float time;
        float z;
    } cases[] = {{0, 0}, {0.25f, 0.05f}, {0.5f, 0.1f}, {0.75f, 0.05f}, {1, 0}, {1.25f, 0.05f}};
    for (const auto& [time, z] : cases) {
        SCOPED_TRACE(time);
        Frame("sway", time);
        const Vec3 at = Position(kHem);
        EXPECT_NEAR(at.z, z, 1e-5f);
        EXPECT_NEAR(glm::distance(Vec3(at.x, at.y, 0), rest), 0, 1e-5f);
    }
}

TEST_F(ClothTest, ATransitionBlendsTheTwoClips) {
    Frame("sway", 0.5f, "lean", 0, 0.5f);
    EXPECT_NEAR(glm::distance(Position(kHem), Vec3(0.5f + 0.1f, -1, 0.05f)), 0, 1e-5f);
    Frame("sway", 0.5f, "lean", 0, 1);
    EXPECT_NEAR(glm::distance(Position(kHem), Vec3(0.5f + 0.2f, -1, 0)), 0, 1e-5f);
    // A next state without a clip blends nothing in.
    Frame("sway", 0.5f, "missing", 0, 0.5f);
    EXPECT_NEAR(glm::distance(Position(kHem), Vec3(0.5f, -1, 0.1f)), 0, 1e-5f);
}

TEST_F(ClothTest, AStateWithoutAClipKeepsTheLastFrame) {
    Frame("sway", 0.5f);
    const Vec3 before = Position(kHem);
    Frame("missing", 0, "lean", 0, 0.5f);
    EXPECT_EQ(Position(kHem), before);
}

TEST_F(ClothTest, TheBonesPlaceTheGarmentAndTheLegScaleLengthensItsSwing) {
    // The knee 5 cm lower, as longer legs put it, and turned a quarter about y.
    const Mat4 knee = glm::rotate(glm::translate(Mat4(1), Vec3(0, -0.05f, 0)), glm::half_pi<float>(), Vec3(0, 1, 0));
    Frame("sway", 0.5f, "", 0, 0, knee, 1.05f);
    // (0.5, -1, 0.105) turned a quarter about y is (0.105, -1, -0.5).
    EXPECT_NEAR(glm::distance(Position(kHem), Vec3(0.105f, -1.05f, -0.5f)), 0, 1e-5f);
    // The flat sheet faces +z, turned to +x; its tangent +x turns to -z.
    const Vec4 normal = Texels(result.normalTexHandle, kHem);
    EXPECT_NEAR(glm::distance(normal, Vec4(1, 0, 0, 0)), 0, 1e-5f);
    EXPECT_NEAR(glm::distance(Texels(result.tangentsTexHandle, kHem), Vec4(0, 0, -1, 1)), 0, 1e-5f);
}

TEST_F(ClothTest, TheAvatarsClothDownAfterTheMeshsBonesTurnsTheSwing) {
    // The sheet has no "cloth_down", so a second matrix is the avatar's; its root bone, the knee, is bound at the
    // origin. At time 0.5 the hem swings 10 cm towards +z.
    const Mat4 quarter = glm::rotate(Mat4(1), glm::half_pi<float>(), Vec3(0, 1, 0));
    const struct {
        const char* what;
        Mat4 knee;
        Mat4 clothDown;
        Vec3 hem;
    } cases[] = {
        {"a quarter about y turns the swing to +x", Mat4(1), quarter, {0.5f + 0.1f, -1, 0}},
        {"being moved or scaled does not",
         Mat4(1),
         glm::scale(glm::translate(Mat4(1), Vec3(0, 1, 0)), Vec3(2)),
         {0.5f, -1, 0.1f}},
        // (0.5, -1, 0) turned a quarter about y is (0, -1, -0.5).
        {"turned with the knee, it swings as the knee would", quarter, quarter, {0.1f, -1, -0.5f}},
        {"held still, it keeps the swing as the clip has it", quarter, Mat4(1), {0, -1, -0.5f + 0.1f}},
    };
    for (const auto& [what, knee, clothDown, hem] : cases) {
        SCOPED_TRACE(what);
        const std::array<Mat4, 2> bones = {knee, clothDown};
        AModules_AvatarCloth_CalculateFrameData(cloth.get(), nullptr, 0, glm::value_ptr(Mat4(1)), 1,
                                                glm::value_ptr(bones[0]), 2, Hash("sway"), 0.5f, 0, 0, 0);
        EXPECT_NEAR(glm::distance(Position(kHem), hem), 0, 1e-5f);
    }
}

TEST_F(ClothTest, MakingAndWritingTheTexturesLeavesTheBoundTextureAlone) {
    GLuint mine = 0;
    glGenTextures(1, &mine);
    glBindTexture(GL_TEXTURE_2D, mine);
    const Ref<AIO::DataChunk> chunk = AIO::ASerialization::SaveToDataChunk(Sheet());
    const ABase::NativeRef other = ABase::NativeRef::Adopt(AModules_AvatarCloth_New(), "AvatarCloth.New");
    ASSERT_NE(
        Cloth_AvatarCloth_Initialize(other.get(), chunk->nativeHandle(), 0, clips->nativeHandle(), nullptr, 0, false)
            .posTexHandle,
        0u);
    AModules_AvatarCloth_CalculateFrameData(other.get(), nullptr, 0, glm::value_ptr(Mat4(1)), 1,
                                            glm::value_ptr(Mat4(1)), 1, Hash("sway"), 0.5f, 0, 0, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), mine);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &mine);
}

TEST_F(ClothTest, WhatDoesNotMatchTheGarmentIsRefused) {
    const auto otherClips = MakeRef<ADE::AvatarClothAnimationSetDataEntity>();
    otherClips->AddClip("sway", 10, std::vector<Vec3>(20));
    const Ref<AIO::DataChunk> chunk = AIO::ASerialization::SaveToDataChunk(Sheet());
    const ABase::NativeRef other = ABase::NativeRef::Adopt(AModules_AvatarCloth_New(), "AvatarCloth.New");
    EXPECT_EQ(Cloth_AvatarCloth_Initialize(other.get(), chunk->nativeHandle(), 0, otherClips->nativeHandle(), nullptr,
                                           0, false)
                  .posTexHandle,
              0u);

    // Three bone matrices for a mesh of one bone leave the textures as they were.
    Frame("sway", 0.5f);
    const Vec3 before = Position(kHem);
    const std::array<Mat4, 3> bones{};
    AModules_AvatarCloth_CalculateFrameData(cloth.get(), nullptr, 0, glm::value_ptr(Mat4(1)), 1,
                                            glm::value_ptr(bones[0]), 3, Hash("sway"), 0, 0, 0, 0);
    EXPECT_EQ(Position(kHem), before);

    AModules_AvatarCloth_Clear(cloth.get());
    AModules_AvatarCloth_Clear(cloth.get());
}
