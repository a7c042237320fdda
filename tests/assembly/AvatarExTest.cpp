/*
 * Builds avatars from documents and inspects what comes out: the pieces and their textures, the
 * skeleton, the animator and the measurements of the body form. A test usually changes the
 * document or the body form, rebuilds or updates the avatar, and then looks at its nodes again.
 * Shape changes are measured on vertices skinned on the CPU from the current bones, since the
 * vertices stored in a mesh do not follow them. Tests for leftovers go through one rebuild or load
 * first and count live objects after it, so that what is made once is not taken for a leak.
 */
#include "avatar/AvatarHelper.h"
#include "avatar/animation/VNAnimator.h"
#include "avatar/parts/MainTexture.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/base/Object.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "shaping/BodilyFormAdjuster.h"
#include "tessil/api/core.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"

using AAsyncRequest::AsyncResultBox;

namespace {

class AvatarExTest : public ShownAvatarTest {
protected:
    std::vector<std::string> Pieces() const {
        std::vector<Handle<engine::SkinnedMeshRenderer>> skinned;
        std::vector<Handle<engine::MeshRenderer>> plain;
        avatar->takeMeshRenderers(skinned, plain);
        std::vector<std::string> names;
        // Drops the prefix from the node's name: std::size counts the terminating zero, so 8 - 1 =
        // 7 characters go and "__Mesh_Pants" becomes "Pants". Plain renderers are collected but
        // not named.
        for (const auto& renderer : skinned)
            names.push_back(renderer->node()->name().substr(std::size("__Mesh_") - 1));
        return names;
    }

    // Builds a further avatar on a node of its own. The error box is read straight after
    // AsyncBuild, so the build is expected to have ended by then. The caller has to destroy the
    // node.
    static Handle<AvatarEx> Show(const Ref<AvatarData>& shown) {
        const auto box = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
        const Handle<AvatarEx> other = Node::Create()->AddComponent<AvatarEx>();
        other->AsyncBuild(box, shown, AvatarUseCase::Normal);
        EXPECT_FALSE(box->hasError());
        return other;
    }

    /// Where the bones put each vertex of every skinned piece, by the piece's name.
    std::map<std::string, std::vector<Vec3>> SkinnedPieces() const {
        // Brings the bones up to date first, so that a change to the body form shows without a
        // rebuild.
        avatar->ForceUpdate();
        std::vector<Handle<engine::SkinnedMeshRenderer>> skinned;
        std::vector<Handle<engine::MeshRenderer>> plain;
        avatar->takeMeshRenderers(skinned, plain);
        std::map<std::string, std::vector<Vec3>> pieces;
        for (const auto& piece : skinned) {
            const engine::Mesh& mesh = *piece->sharedMesh();
            std::vector<Mat4> palette;
            for (std::size_t i = 0; i < mesh.bindPoses().size(); ++i) {
                // A bind pose without a bone falls back to the piece's own node, which keeps the
                // palette as long as the bind poses and the bone indices valid.
                const Handle<Node> bone = i < piece->bones().size() ? piece->bones()[i] : nullptr;
                palette.push_back((bone ? bone : piece->node())->localToWorldMatrix() * mesh.bindPoses()[i]);
            }
            std::vector<Vec3>& vertices = pieces[piece->node()->name().substr(std::size("__Mesh_") - 1)];
            // A mesh without bind poses has an empty palette; its piece is still listed, but with
            // no vertices.
            for (int v = 0; v < mesh.vertexCount() && !palette.empty(); ++v) {
                // Starts from the zero matrix because the weighted bones are summed into it. With
                // weights 0.75, 0.25, 0 and 0 the result is three quarters of the first bone's
                // matrix and one quarter of the second's.
                Mat4 skin(0);
                for (int slot = 0; slot < 4; ++slot)
                    skin += palette.at(mesh.boneWeights()[v].boneIndex[slot]) * mesh.boneWeights()[v].weight[slot];
                vertices.push_back(engine::TransformPoint(skin, mesh.vertices()[v]));
            }
        }
        return pieces;
    }

    // The share of pixels with an alpha below one half, which is how a mask marks hidden skin: one
    // such pixel in four gives 0.25. The mask must have at least one pixel.
    static float HiddenShare(const Handle<engine::Texture>& mask) {
        const std::vector<Color> pixels = mask->GetPixels();
        const auto hidden = std::ranges::count_if(pixels, [](const Color& pixel) { return pixel.a < 0.5f; });
        return static_cast<float>(hidden) / static_cast<float>(pixels.size());
    }
};

} // namespace

TEST_F(AvatarExTest, EachUseCaseBuildsItsOwnPieces) {
    EXPECT_THAT(Pieces(), testing::IsSupersetOf({"Head", "EyeShadow", "EyeBall", "Eyelash", "BodySkin", "Nail", "Pants",
                                                 "Dress", "Shoe"}));

    // The remaining checks run on the same avatar, so they also show that a rebuild takes away
    // pieces that the new use case does not have.
    ASSERT_TRUE(Rebuild(AvatarUseCase::AvatarCreateResultShow));
    EXPECT_TRUE(Piece("BodySkin") && Piece("Pants"));
    EXPECT_FALSE(Piece("Nail") || Piece("Eyelash"));

    ASSERT_TRUE(Rebuild(AvatarUseCase::GenFace));
    EXPECT_TRUE(Piece("Head") && Piece("EyeBall"));
    EXPECT_FALSE(Piece("BodySkin") || Piece("Pants") || avatar->GetMaterialBodyTexture());
    EXPECT_EQ(avatar->skeletonData(), AvatarHelper::GetStandardSkeletonData(AvatarHelper::HeelGrade::H0));
}

TEST_F(AvatarExTest, TheAnimatorPlaysOnThroughRebuildsThatLeaveNothingBehind) {
    // Moves the animation well past its start, so that a restart during the rebuild would show in
    // the time compared below.
    Frames(10, 0.1f);
    ASSERT_TRUE(Rebuild());
    Frame();
    // Counted after one rebuild and one frame, the same steps that precede the second count.
    const std::size_t objects = engine::LiveObjectCount();
    const Handle<VNAnimator> animator = avatar->animator();
    const VNAnimatorStateInfo playing = animator->GetCurrentAnimatorStateInfo(0);
    const Handle<Node> oldHips = Bone("Hips");
    // Moves the avatar off the origin to show that a rebuild puts its node back.
    avatar->node()->setLocalPosition({1, 0, 0});

    ASSERT_TRUE(Rebuild());
    // The handle turns false once its object is destroyed: the skeleton is new, while the animator
    // checked below is the same component as before.
    EXPECT_FALSE(oldHips);
    EXPECT_EQ(avatar->node()->localPosition(), Vec3(0));
    EXPECT_EQ(avatar->holderTransform()->GetComponent<VNAnimator>(), animator);
    EXPECT_EQ(Bone("cloth_down")->parent(), Bone("Hips"));
    Frame();
    EXPECT_EQ(engine::LiveObjectCount(), objects);
    // One frame lies between the two states, so the rebuild itself must neither advance the time
    // nor reset it.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).accumedTime, playing.accumedTime + kFrameTime, 1e-4f);

    // Compares an eye bone's position before and after five frames; any difference counts as
    // movement.
    const auto moves = [this] {
        const Vec3 before = Bone("LefteyeT")->position();
        Frames(5, 0.1f);
        return Bone("LefteyeT")->position() != before;
    };
    EXPECT_TRUE(moves());
    avatar->setAnimationPaused(true);
    EXPECT_FALSE(moves());
}

TEST_F(AvatarExTest, AnUnloadedAvatarLeavesNothingOfItsOwnForTheNextLoad) {
    const Json other = {{"roleId", "demo"}, {"avatarId", "avatar-2"}};
    const auto showAndUnload = [&] {
        EXPECT_EQ(Ask("AvatarManager", "LoadOtherAvatar", other)["resultCode"], 0);
        const Handle<AvatarEx> shown = ECAvatarManager::GetAvatar("avatar-2");
        EXPECT_TRUE(shown && shown->avatarData());
        // A weak pointer watches the document without keeping it alive, so it expires only when
        // the unloading has let go of the last reference.
        const std::weak_ptr<AvatarData> document = shown ? shown->avatarData().shared() : nullptr;
        Frame();
        Ask("AvatarManager", "UnloadOtherAvatar", {{"avatarId", "avatar-2"}});
        Frame();
        return document;
    };
    // The first load keeps what the process shares between avatars: the closet items' shapes, shaders and the like.
    showAndUnload();
    const std::size_t objects = engine::LiveObjectCount();
    const std::int64_t nativeObjects = Object_GetLiveCount();
    // Two rounds against the same counts, so that objects left by each load would add up and show.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(showAndUnload().expired());
        EXPECT_EQ(engine::LiveObjectCount(), objects);
        EXPECT_EQ(Object_GetLiveCount(), nativeObjects);
    }
}

TEST_F(AvatarExTest, AFailedPartEndsTheBuildAndTheNextOneRecovers) {
    const Ref<ADE::MeshDiffDataEntity> head = document().headMeshData();
    const auto tooShort = MakeRef<ADE::MeshDiffDataEntity>();
    // Keeps the mesh code of the real head but has just 3 vertices, so the data names the right
    // mesh and still does not fit it.
    tooShort->Assign(head->meshCode(),
                     {.vertices = std::vector<Vec3>(3), .normals = {}, .tangents = {}, .colors32 = {}});
    document().setHeadMeshData(tooShort);
    // The head mesh and its cached twin are swapped together here and put back together below, so
    // the two do not disagree.
    document().setCachedHeadMeshData(tooShort);

    EXPECT_FALSE(Rebuild());
    // The build stopped at the failed head, so the clothes were not made. The frames after this
    // run on the unfinished avatar.
    EXPECT_FALSE(avatar->GetAvatarPart(AvatarPartType::Clothes));
    Frames(2);

    document().setHeadMeshData(head);
    document().setCachedHeadMeshData(head);
    EXPECT_TRUE(Rebuild());
    EXPECT_TRUE(Piece("Pants"));
}

TEST_F(AvatarExTest, BareDocumentsGetAFaceOfTheirOwnAndABodyFormFromTheirPrimaryData) {
    using enum EBodilyFormAdjustType;
    using Field = ADE::AvatarPrimaryDataEntity::FieldIndex;
    const auto plain = MakeRef<AvatarData>("", "", "plain");
    const auto stout = MakeRef<AvatarData>("", "", "stout");
    // The one difference between the two documents, so a difference in neck circumference comes
    // from this scale.
    stout->primaryData()->SetFloat(Field::NeckScale, 1.25f);
    const Handle<AvatarEx> first = Show(plain);
    const Handle<AvatarEx> second = Show(stout);

    EXPECT_EQ(plain->headMeshData()->vertices().size(),
              AvatarHelper::GetGenFaceStandardSkeletonMeshData()->vertices().size());
    EXPECT_EQ(stout->bodilyFormParam(), second->bodilyFormAdjuster()->getBodilyFormParam());
    EXPECT_EQ(second->bodilyFormAdjuster()->getParamValue(EBFAT_Bra), 2);
    // The scale 1.25 written as whole numbers. Multiplying first keeps the division from cutting
    // off too early: 322 * 5 / 4 is 402, while 322 / 4 * 5 would be 400.
    EXPECT_EQ(second->bodilyFormAdjuster()->getParamValue(EBFAT_NeckCircumference),
              first->bodilyFormAdjuster()->getParamValue(EBFAT_NeckCircumference).value() * 5 / 4);
    EXPECT_EQ(first->rimLevel(), 1);
    EXPECT_EQ(
        second->GetAvatarPartMeshRenderer(AvatarPartType::BodySkin)->sharedMaterial()->GetFloat("_SSSRimIntensity"),
        4.4f);

    const Handle<engine::Texture> face = stout->GetTexture(AvatarData::TextureIndex::HeadOriginalTex);
    // The second avatar must keep its face textures when the first is destroyed, so neither may
    // depend on the other's.
    engine::DestroyImmediate(first->node());
    Frame();
    EXPECT_TRUE(face && second->GetMaterialFaceTexture());
    engine::DestroyImmediate(second->node());
}

TEST_F(AvatarExTest, EveryMeasurementReshapesTheSkinAndTheClothesOverIt) {
    using enum EBodilyFormAdjustType;
    const struct {
        EBodilyFormAdjustType type;
        // Pieces that must move. Others may move as well; they are not checked.
        std::vector<std::string> moved;
    } cases[] = {
        {EBFAT_HeadLength, {"BodySkin", "Dress", "Pants"}},
        {EBFAT_NeckCircumference, {"BodySkin", "Head", "Dress"}},
        {EBFAT_SkullCircumference, {"Head", "__SpringHair_"}},
        {EBFAT_ShoulderWidth, {"BodySkin", "Dress", "Nail"}},
        {EBFAT_ChestCircumference, {"BodySkin", "Dress"}},
        {EBFAT_Bra, {"BodySkin", "Dress"}},
        {EBFAT_WaistCircumference, {"BodySkin", "Dress", "Pants"}},
        {EBFAT_HipCircumference, {"BodySkin", "Pants"}},
        {EBFAT_ArmLength, {"BodySkin", "Dress", "Nail"}},
        {EBFAT_ArmCircumference, {"BodySkin", "Dress"}},
        {EBFAT_LegLength, {"BodySkin", "Pants", "Shoe"}},
        {EBFAT_ThighCircumference, {"BodySkin", "Pants"}},
        {EBFAT_ShankCircumference, {"BodySkin", "Pants"}},
        {EBFAT_HandLength, {"BodySkin", "Nail"}},
        {EBFAT_Shoe, {"BodySkin", "Shoe"}},
        {EBFAT_FootHeight, {"BodySkin", "Shoe"}},
    };
    BodilyFormAdjuster& form = *avatar->bodilyFormAdjuster();
    const auto standing = SkinnedPieces();
    // The largest distance between a vertex and its place in `standing`. Vertices are paired by
    // index, so the pieces must keep their vertex counts while the form changes.
    const auto farthest = [&](const std::string& piece, const auto& pieces) {
        float most = 0;
        for (std::size_t i = 0; i < pieces.at(piece).size(); ++i)
            most = std::max(most, glm::distance(pieces.at(piece)[i], standing.at(piece)[i]));
        return most;
    };
    for (const auto& [type, moved] : cases) {
        // The enumeration starts one above the table, so type 3 reads entry 2.
        SCOPED_TRACE(BodilyFormConfig::kParameters.at(static_cast<std::size_t>(type) - 1).key);
        const int value = form.getParamValue(type).value();
        // A fifth more, two cups more, or three sizes larger.
        const int larger = type == EBFAT_Bra ? value + 2 : type == EBFAT_Shoe ? value + 3 : value * 6 / 5;
        ASSERT_TRUE(form.setParamValue(type, larger));
        const auto reshaped = SkinnedPieces();
        for (const std::string& piece : moved)
            EXPECT_GT(farthest(piece, reshaped), 0.003f) << piece;

        // Puts the measurement back so that the next case starts from the standing form. The check
        // below covers every skinned piece, not just those listed for the case.
        form.setParamValue(type, value);
        const auto restored = SkinnedPieces();
        for (const auto& [piece, vertices] : restored)
            EXPECT_LT(farthest(piece, restored), 1e-5f) << piece;
    }
}

TEST_F(AvatarExTest, ATallerBodyFormLiftsTheHeadAboveTheAnimatedPose) {
    const auto eyeHeight = [this](int height) {
        avatar->bodilyFormAdjuster()->setParamHW(height, 60);
        avatar->ForceUpdate();
        return Bone("LefteyeT")->position().y;
    };
    // Each call sets its own height before measuring, so it does not matter which operand is
    // evaluated first. A step of 200 in height has to lift the eye by 0.14 to 0.24.
    EXPECT_NEAR(eyeHeight(1800) - eyeHeight(1600), 0.19f, 0.05f);
}

TEST_F(AvatarExTest, GarmentsHideTheSkinAndTheLayersUnderThem) {
    AvatarClothesSuitInstance& suit = *document().clothesSuitInstance();
    // Clears the masks first, so that the rebuild has to draw them and the checks do not read
    // older ones.
    suit.ClearSkinMask(true, true);
    ASSERT_TRUE(Rebuild());

    const Handle<engine::Texture> skin = avatar->GetMaterialBodyTexture();
    EXPECT_EQ(skin, suit.bodySkinMaskTex());
    EXPECT_GT(HiddenShare(skin), 0.1f);
    // The top overlaps the waistband of the trousers; nothing lies over the top or the shoes.
    const Handle<engine::Texture> trousers = MainTexture(*Piece("Pants"));
    EXPECT_EQ(trousers, suit.clothLayerRuntimeItems[ClothesSuitClothLayerIndex::Pants]->skinMaskTexture());
    EXPECT_THAT(HiddenShare(trousers), testing::AllOf(testing::Gt(0), testing::Lt(0.3f)));
    EXPECT_FALSE(suit.clothLayerRuntimeItems[ClothesSuitClothLayerIndex::Dress]->skinMaskTexture());
    EXPECT_FALSE(suit.shoeRuntimeItem->skinMaskTexture());

    // Lowered by hand so that a redraw during the next rebuild would show as the flag being raised
    // again.
    suit.dataEntity()->bodySkinMaskTexHelperData.dirty = false;
    ASSERT_TRUE(Rebuild());
    // The same texture object as before the rebuild, not merely one with equal pixels.
    EXPECT_EQ(MainTexture(*Piece("Pants")), trousers);
    EXPECT_FALSE(suit.dataEntity()->bodySkinMaskTexHelperData.dirty) << "The stored mask was drawn again.";
}

TEST_F(AvatarExTest, AReplacementSuitChangesTheClothesButNotTheNails) {
    // A suit made from a new data entity has no garments. The trousers therefore vanish, and with
    // nothing to hide the skin the body shows the document's own texture instead of a masked one.
    document().setReplaceClothesSuitInstance(
        MakeRef<AvatarClothesSuitInstance>(MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>()));
    ASSERT_TRUE(Rebuild());
    EXPECT_FALSE(Piece("Pants"));
    EXPECT_TRUE(Piece("Nail"));
    EXPECT_EQ(avatar->GetMaterialBodyTexture(), document().bodyTexCurrent());
}
