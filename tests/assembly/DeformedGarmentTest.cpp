/*
 * Gives the sample's trousers cloth clips and checks that the cloth component draws them in place
 * of the skinned mesh, or leaves them skinned when it cannot. The clips are computed from the mesh
 * so that the offset of each vertex is known in advance, and the resulting positions are read back
 * from the component's vertex textures. A test changes the trousers' entity, rebuilds, runs frames
 * and only then reads. Most results are differences between a run with swing and one without,
 * which cancels what the bones alone do.
 */
#include "avatar/animation/VNAnimator.h"
#include "content/assets/BasicResourceBundle.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "shaping/BodilyFormAdjuster.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/AvatarCloth.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

namespace {

// The idle states of the sample's animator.
constexpr std::array<const char*, 3> kIdleStates = {"biao_zhun_zhan_li", "qing_qu_zhan_li", "tiao_shen_ti"};

class DeformedGarmentTest : public ShownAvatarTest {
protected:
    // This is the document's own entity, not a copy, so changes made through it are what the next
    // Rebuild() uses.
    ADE::AvatarClothesDataEntity& Trousers() const {
        const auto& item = document().clothesSuitInstance()->clothLayerRuntimeItems[ClothesSuitClothLayerIndex::Pants];
        return *item->clothesData()->dataEntity();
    }

    /// Clips in which every vertex hangs forwards, the farther the lower it hangs below the hips: by `reach` per metre.
    Ref<ADE::AvatarClothAnimationSetDataEntity> Swing(float reach) const {
        const auto clips = MakeRef<ADE::AvatarClothAnimationSetDataEntity>();
        ADE::MeshDataEntity& mesh = *Trousers().meshData();
        const std::vector<Vec3>& rest = mesh.vertices().vector();
        const float hips = Bone("Hips")->position().y;
        std::vector<Vec3> frames;
        // Two frames alike: wherever the animator stands in its clip.
        for (int frame = 0; frame < 2; ++frame) {
            // A vertex 0.5 m below the hips with a reach of 0.3 is moved forwards by 0.15 m. At
            // the hips and above them the offset is 0.
            for (const Vec3& vertex : rest)
                frames.emplace_back(0, 0, reach * std::max(0.0f, hips - vertex.y));
        }
        // Each idle state gets the same frames, so the swing does not depend on which of them is
        // playing.
        for (const char* state : kIdleStates)
            clips->AddClip(state, static_cast<std::uint32_t>(rest.size()), frames);
        return clips;
    }

    // Empty if the avatar has no cloth component.
    Handle<AModules::AvatarCloth> Cloth() const {
        return avatar->holderTransform()->GetComponent<AModules::AvatarCloth>();
    }

    /// Where the textures put each vertex, in the avatar's holder.
    std::vector<Vec3> Positions() const {
        // Each vertex takes four texels, and the red channels of the first three are x, y and z:
        // vertex 5 is read from texels 20, 21 and 22.
        const test::Picture texels = test::ReadPixels(Cloth()->vertexComputeBuffers()[0]);
        std::vector<Vec3> positions(Trousers().meshData()->subtractInfo.vertCount);
        for (std::size_t v = 0; v < positions.size(); ++v)
            positions[v] = {texels.pixels[4 * v].r, texels.pixels[4 * v + 1].r, texels.pixels[4 * v + 2].r};
        return positions;
    }
};

} // namespace

TEST_F(DeformedGarmentTest, AGarmentWithClipsIsDrawnFromTheVertexTexturesThatItsClipsSwing) {
    const float hipsHeight = Bone("Hips")->position().y;
    Trousers().setClothAnimSet(Swing(0.3f));
    ASSERT_TRUE(Rebuild());
    Frames(2);

    const Handle<AModules::AvatarCloth> cloth = Cloth();
    ASSERT_TRUE(cloth && cloth->initialized());
    // The component takes the place of the skinned piece; with both present the trousers would be
    // drawn twice.
    EXPECT_FALSE(Piece("Pants")) << "The skinned trousers were kept.";
    const std::uint32_t vertexCount = Trousers().meshData()->subtractInfo.vertCount;
    for (const Owned<engine::Texture2D>& texture : cloth->vertexComputeBuffers()) {
        EXPECT_EQ(texture->width(), 4096);
        // A row of 4096 texels holds 1024 vertices, and the division rounds up: 1024 vertices take
        // one row, 1025 take two.
        EXPECT_EQ(texture->height(), static_cast<int>((vertexCount + 1023) / 1024));
    }
    const Handle<engine::Material> material = cloth->ClothMeshRender()->sharedMaterial();
    EXPECT_TRUE(material->IsKeywordEnabled(AModules::AvatarCloth::kVertexReplaceKeyword));
    // Culling and the shadow's fit allow for the swing: the front of the bounds is that of the swung trousers.
    float front = -1;
    for (const Vec3& p : cloth->ClothMeshFilter()->vertices())
        front = std::max(front, p.z + 0.3f * std::max(0.0f, hipsHeight - p.y));
    EXPECT_NEAR(cloth->ClothMeshFilter()->bounds().max().z, front, 1e-4f);

    // The lowest vertex hangs forwards of where the bones alone put it.
    const std::vector<Vec3> swung = Positions();
    // The lowest vertex has the largest offset. Its index also finds it in the second run, because
    // the mesh is the same.
    const auto lowest = std::ranges::min_element(swung, {}, [](const Vec3& p) { return p.y; });
    Trousers().setClothAnimSet(Swing(0));
    ASSERT_TRUE(Rebuild());
    Frames(2);
    const Vec3 still = Positions()[lowest - swung.begin()];
    const float hips = avatar->holderTransform()->InverseTransformPoint(Bone("Hips")->position()).y;
    // A vertex 0.8 m below the hips would have to be 0.24 m further forwards, give or take 0.02 m.
    EXPECT_NEAR(glm::dot(*lowest - still, Vec3(0, 0, 1)), 0.3f * (hips - still.y), 0.02f);
}

TEST_F(DeformedGarmentTest, TheSwingOfAGarmentWithoutClothDownFollowsTheAvatarsClothDown) {
    // The trousers, rooted at the hips as they stand now, under which the avatar keeps its "cloth_down".
    ADE::MeshDataEntity& mesh = *Trousers().meshData();
    // The contents are copied out, because Assign() replaces the mesh's own with them.
    ADE::MeshDataEntity::Contents contents{.channels = {.vertices = mesh.vertices().vector(),
                                                        .normals = mesh.normals().vector(),
                                                        .tangents = mesh.tangents().vector()},
                                           .trianglesGroup = mesh.trianglesGroup().vector(),
                                           .skin = {.boneWeights = mesh.boneWeights().vector(),
                                                    .boneNames = mesh.boneNames().vector(),
                                                    .bindPoses = mesh.bindPoses().vector()}};
    contents.uvs[0] = mesh.uv().vector();
    const std::int32_t hips = engine::NameHash("Hips");
    // The test is only of use if the trousers do not name "cloth_down" themselves.
    ASSERT_EQ(std::ranges::find(contents.skin.boneNames, engine::NameHash("cloth_down")),
              contents.skin.boneNames.end());
    // Name and bind pose are added together, since both lists are indexed by the same bone number.
    // No vertex gets a weight for the new bone; it serves as the root alone.
    contents.skin.boneNames.push_back(hips);
    contents.skin.bindPoses.push_back(
        glm::inverse(avatar->holderTransform()->worldToLocalMatrix() * Bone("Hips")->localToWorldMatrix()));
    contents.skin.rootBoneName = hips;
    mesh.Assign(contents);

    // Rebuilds with the given reach, turns "cloth_down" by the given angle and returns the lowest
    // vertex. The order matters: the rebuild comes first, and the animator is stopped before the
    // turn, or it would pose the bone again.
    const auto lowestAfterTurning = [this](float reach, float degrees) {
        Trousers().setClothAnimSet(Swing(reach));
        EXPECT_TRUE(Rebuild());
        // Held still, the skeleton keeps the turn that the test gives it.
        avatar->holderTransform()->GetComponent<VNAnimator>()->setEnabled(false);
        Frames(1);
        const Handle<Node> clothDown = Bone("cloth_down");
        // Multiplied from the left, the turn is about the world's y axis, whatever way the bone
        // itself points.
        clothDown->setRotation(glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)) * clothDown->rotation());
        Frames(2);
        const std::vector<Vec3> positions = Positions();
        return *std::ranges::min_element(positions, {}, [](const Vec3& p) { return p.y; });
    };
    const Vec3 still = lowestAfterTurning(0, 0);
    const Vec3 forwards = lowestAfterTurning(0.3f, 0) - still;
    // The hips have moved a little since the trousers were rooted.
    ASSERT_GT(forwards.z, 0.1f);
    EXPECT_NEAR(forwards.x, 0, 0.03f);
    // A quarter turn about y takes +z to +x. The trousers' own bones do not hang from "cloth_down".
    const Vec3 turned = lowestAfterTurning(0.3f, 90) - lowestAfterTurning(0, 90);
    EXPECT_NEAR(turned.x, forwards.z, 0.03f);
    EXPECT_NEAR(turned.z, 0, 0.03f);
}

TEST_F(DeformedGarmentTest, AGarmentTheComponentCannotTakeStaysSkinned) {
    // tessil refuses clips for a mesh of another size, and says so; a set without clips never reaches it.
    constexpr std::string_view kRefused = "for a mesh of another size";
    // Each case says whether its clips get as far as tessil, which shows in the log. Either way
    // the skinned trousers have to survive.
    const struct {
        const char* what;
        Ref<ADE::AvatarClothAnimationSetDataEntity> clips;
        bool reachesTessil;
    } cases[] = {
        {"no clips", MakeRef<ADE::AvatarClothAnimationSetDataEntity>(), false},
        {"clips of another mesh",
         [] {
             const auto clips = MakeRef<ADE::AvatarClothAnimationSetDataEntity>();
             // Three vertices in a single frame, which does not match the trousers' mesh.
             clips->AddClip(kIdleStates[0], 3, std::vector<Vec3>(3));
             return clips;
         }(),
         true},
    };
    for (const auto& [what, clips, reachesTessil] : cases) {
        SCOPED_TRACE(what);
        Trousers().setClothAnimSet(clips);
        ASSERT_TRUE(Rebuild());
        Frames(2);
        const Handle<AModules::AvatarCloth> cloth = Cloth();
        // A component that was added but never started is as good as none here.
        EXPECT_TRUE(!cloth || !cloth->initialized());
        EXPECT_EQ(Logged(kRefused), reachesTessil);
        EXPECT_TRUE(Piece("Pants")) << "The trousers vanished.";
        EXPECT_FALSE(avatar->holderTransform()->Find("__Mesh_Cloth_")) << "The trousers are drawn twice.";
    }
}

TEST_F(DeformedGarmentTest, AGarmentWithoutAMaterialGroupIsDrawnWithTheClothShader) {
    Trousers().setMaterialArrayData(nullptr);
    Trousers().setClothAnimSet(Swing(0.3f));
    // The runtime data hold the material group, so they are made again from the changed entity.
    const auto& item = document().clothesSuitInstance()->clothLayerRuntimeItems[ClothesSuitClothLayerIndex::Pants];
    // The new data refer to the same entity, with its clips and without its materials. The
    // reference is made before setData() lets go of the old data, so the entity is held
    // throughout.
    item->setData(MakeRef<AvatarClothesData>(Ref<ADE::AvatarClothesDataEntity>(&Trousers())));
    // If materials were still present, the checks below would say nothing about the fallback to
    // the cloth shader.
    ASSERT_FALSE(item->clothesData()->materialData());
    ASSERT_TRUE(Rebuild());
    Frames(2);

    const Handle<AModules::AvatarCloth> cloth = Cloth();
    ASSERT_TRUE(cloth && cloth->initialized());
    const Handle<engine::Material> material = cloth->ClothMeshRender()->sharedMaterial();
    ASSERT_TRUE(material);
    const Handle<engine::Shader> expected = BasicResourceBundle::instance()->TryLoadShader("AvatarClothShader");
    ASSERT_TRUE(expected);
    EXPECT_EQ(material->shader(), expected);
    EXPECT_TRUE(material->IsKeywordEnabled(AModules::AvatarCloth::kVertexReplaceKeyword));
}

TEST_F(DeformedGarmentTest, LongerLegsMoveTheGarmentWithTheKnees) {
    Trousers().setClothAnimSet(Swing(0.3f));
    ASSERT_TRUE(Rebuild());
    Frames(2);
    // Measured in the avatar's holder, like Positions(), so that the two movements can be
    // compared.
    const auto knee = [this] {
        return avatar->holderTransform()->InverseTransformPoint(Bone("LeftLeg_down")->position());
    };
    const std::vector<Vec3> before = Positions();
    const Vec3 kneeBefore = knee();
    // The vertex nearest to the knee is picked once, before the change, and followed by its index.
    const auto nearest =
        std::ranges::min_element(before, {}, [&](const Vec3& p) { return glm::distance(p, kneeBefore); });

    BodilyFormAdjuster& form = *avatar->bodilyFormAdjuster();
    const int legs = form.getParamValue(EBodilyFormAdjustType::EBFAT_LegLength).value();
    // Multiplied before dividing, as these are whole numbers: 100 becomes 105 and 50 becomes 52.
    // Below 20 the value would not change at all, which the check of legScale() would bring to
    // light.
    ASSERT_TRUE(form.setParamValue(EBodilyFormAdjustType::EBFAT_LegLength, legs * 105 / 100));
    Frames(2);
    ASSERT_GT(form.getAdjustAction().legScale(), 1.0f);
    const Vec3 kneeMoved = knee() - kneeBefore;
    // The feet stay on the ground, so the knees rise.
    ASSERT_GT(std::abs(kneeMoved.y), 0.01f);
    const Vec3 moved = Positions()[nearest - before.begin()] - *nearest;
    // The vertex need not follow the knee exactly. If the knee rises by 0.020 m, a rise between
    // 0.014 m and 0.026 m will do.
    EXPECT_NEAR(moved.y, kneeMoved.y, 0.3f * std::abs(kneeMoved.y));
}

TEST_F(DeformedGarmentTest, TheSwingingGarmentAndItsShadowAreDrawn) {
    engine::Screen::Resize(360, 640);
    // Seen from the side, where the garment hangs forwards; the light's shadow map holds only what casts shadows.
    const auto look = [this](float reach, const std::string& name) {
        Trousers().setClothAnimSet(Swing(reach));
        EXPECT_TRUE(Rebuild());
        // Held still, so that only the swing tells the pictures apart.
        avatar->holderTransform()->GetComponent<VNAnimator>()->setEnabled(false);
        // With the avatar turned sideways, the forward swing runs across the picture instead of
        // towards the camera.
        avatar->node()->setLocalEulerAngles(Vec3(0, 90, 0));
        Frames(3);
        test::Picture picture = test::ReadScreen();
        picture.Save(name);
        return std::pair(picture, test::ReadPixels(engine::Shader::globals().GetTexture("_CustomShadowMap0")));
    };
    // Counts the pixels in which at least one channel differs by more than 0.01. Both pictures
    // must have the same size.
    const auto differing = [](const test::Picture& a, const test::Picture& b) {
        int count = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            count += glm::any(glm::greaterThan(glm::abs(a.pixels[i] - b.pixels[i]), engine::Color(0.01f)));
        return count;
    };
    const auto [swung, swungShadow] = look(0.4f, "deformed-garment");
    const auto [still, stillShadow] = look(0, "deformed-garment-still");
    // A second run without swing is the control: two still shadow maps have to match before a
    // difference can be put down to the swing.
    const auto [again, againShadow] = look(0, "deformed-garment-still-again");
    ASSERT_EQ(differing(againShadow, stillShadow), 0) << "The shadow map changes by itself.";
    EXPECT_GT(differing(swung, still), 200);
    EXPECT_GT(differing(swungShadow, stillShadow), 100) << "The shadow stays where the bones alone put the garment.";
}
