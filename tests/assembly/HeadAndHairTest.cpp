/*
 * Checks on a shown avatar how the head, the lashes, the hair and the face's make-up answer to
 * changes in the document. A test changes the face shape or the suit, brings the avatar up to
 * date, and compares vertices, materials or pictures with those from before. Changes to the face
 * shape need only Rebuild, while products that have been put on or taken off go through Redress,
 * which loads content before it rebuilds. Pictures can be compared pixel by pixel because the
 * first Portrait fixes the camera's target and stops the animation for the rest of the test.
 */
#include "avatar/AvatarHelper.h"
#include "avatar/parts/AvatarHairPart.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "content/AvatarContent.h"
#include "content/ContentManager.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "io/DataChunk.h"
#include "net/schema/ECDef.h"
#include "render/PlatformRenderDriver.h"
#include "shaping/AvatarFaceShape.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/SlotDocData.h"

namespace qn = com::corvantad::qn;
using namespace AModules::AvatarFaceShape;
using engine::Material, engine::NameHash;

namespace {

// Places in the material list of the "Head" piece. The first three stay reserved even when the
// eyelid or the eyebrow has no material, so make-up starts at 3.
constexpr std::size_t kFace = 0, kEyelid = 1, kEyebrow = 2, kFirstMakeUp = 3;
constexpr std::array kWornMakeUp{"lipstick-rose", "eyeshadow-bronze", "eyeliner-black",
                                 "mascara",       "blush-peach",      "brow-pencil"};

/// Takes its pictures from straight ahead, from so far that they are all but orthographic.
class HeadTest : public ShownAvatarTest {
protected:
    static constexpr int kPictureSize = 200;
    // The width of face that a picture covers at the depth of the nose: 0.3 m over 200 pixels
    // makes a pixel 1.5 mm.
    static constexpr float kPictureMetres = 0.3f;

    // Looked up anew at each call, so it still finds the right part after a test has removed the
    // head and added another.
    AvatarHeadPart& head() const { return *avatar->headPart(); }
    ADE::IDParameterTable& faceShape() const { return *document().primaryData()->faceShapeParamters(); }
    AvatarClothesSuitInstance& suit() const { return *document().clothesSuitInstance(); }
    // at() throws when the list has no such place, whereas a place that is kept but empty gives a
    // null handle. Tests rely on the difference.
    Handle<Material> FaceMaterial(std::size_t subMesh) const { return Piece("Head")->sharedMaterials().at(subMesh); }
    std::vector<Vec3> Vertices(const std::string& piece) const { return Piece(piece)->sharedMesh()->vertices(); }

    void TakeOffMakeUp() const {
        for (const char* product : kWornMakeUp)
            suit().SetClosetItemInvalid(product);
    }

    // Enters a product in the suit from its sample SKU file, with the category of the SKU's first
    // component. Nothing shows until Redress has run. The opacity reaches only products that have
    // face decal data; for others it is ignored.
    void PutOn(const std::string& product, float opacity = 1) const {
        const auto file = MakeRef<AIO::DataChunk>((SampleFolder() / "server/skus" / (product + ".pb")).string());
        const qn::SKU sku = qn::SKU::ParseFrom(file->ToBytes());
        const auto message = qn::SKUAdapter::CreateBuilder().SetClosetItemOrSkuId(product).SetSku(sku).Build();
        const auto item = suit().RecreateClothesItem(
            sku.GetComponents(0).Category(), sku.GetComponents(0).SubCategory(), product,
            suit().dataEntity()->getNextStamp(), MakeRef<AIO::DataChunk>(message.ToByteArray()));
        item->GetOrCreateDocData();
        if (const auto settings = item->faceDecalDocData())
            settings->setDecalOpaque(opacity);
    }

    /// Loads what the suit and the face shape now ask for, and rebuilds.
    void Redress() {
        using AAsyncRequest::AsyncResultBox;
        const auto box = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
        ContentManager& contents = ContentManager::instance();
        const auto content = contents.AsyncRequestContent<AvatarContent>(box, {}, "avatar-1", {});
        // Shared, because the callbacks hold copies of it and of `box`: both stay valid even if
        // the wait below gives up before the callbacks have run.
        const auto built = std::make_shared<bool>();
        contents.AsyncReloadContentWithContentDataReady(box, *content, [box, built](const auto& loaded) {
            const auto worn = loaded->avatarData()->clothesSuitInstance();
            worn->AsyncBuildRuntimeData(box, [built] { *built = true; });
        });
        // The flag is set by the inner callback, after the content has loaded and the suit's
        // runtime data is built. These fatal assertions leave only Redress, so a calling test runs
        // on after a failure.
        ASSERT_TRUE(FramesUntil([&] { return *built; }));
        ASSERT_FALSE(box->hasError());
        ASSERT_TRUE(Rebuild());
    }

    /// In the world, with the head as it is posed.
    Vec3 Landmark(const std::string& name) const {
        const auto skin = Piece("Head");
        // The name must be in the table, as the result of the search is used unchecked.
        const std::uint32_t index = AvatarHelper::GetHeadMeshNamedVertTable()->FindVertInfo(name)->index;
        // Only the vertex's first bone is followed. The place is exact where that bone carries the
        // full weight, and otherwise an approximation.
        const int bone = skin->sharedMesh()->boneWeights()[index].boneIndex[0];
        const Mat4 pose = skin->bones()[bone]->localToWorldMatrix() * skin->sharedMesh()->bindPoses()[bone];
        return engine::TransformPoint(pose, skin->sharedMesh()->vertices()[index]);
    }

    // Photographs the face and saves the picture under `name`. The first call in a test stops the
    // animation and sizes the screen; later calls reuse its centre, so that a changed nose does
    // not shift the frame and make every pixel differ.
    test::Picture Portrait(const std::string& name) {
        constexpr float kDistance = 3;
        if (!m_centre) {
            avatar->setAnimationPaused(true);
            avatar->SetAnimationManager(nullptr);
            // The frame after a resize puts the camera back in its default place.
            engine::Screen::Resize(kPictureSize, kPictureSize);
            Frame();
            // Taken once the animation is off and a frame has passed, so the centre belongs to the
            // pose that the pictures show.
            m_centre = Landmark("NoseTip");
        }
        // The same hair in every picture, however many frames a load has taken.
        HoldHairStill();
        const auto camera = PlatformRenderDriver::getInstance()->peekMainCamera();
        camera->node()->setPosition(*m_centre + Vec3(0, 0, kDistance));
        camera->node()->LookAt(*m_centre);
        // For so small an angle, size over distance is the angle in radians: 0.3 / 3 = 0.1, or
        // about 5.7 degrees.
        camera->setFieldOfView(glm::degrees(kPictureMetres / kDistance));
        Frames(2);
        const test::Picture picture = test::ReadScreen();
        picture.Save(name);
        return picture;
    }

    struct Change {
        /// In the plane of the face.
        Vec2 place;
        /// The most that a channel changed by, in levels of eight bits.
        int levels;
    };

    /// The pixels that differ.
    std::vector<Change> Changes(const test::Picture& a, const test::Picture& b) const {
        std::vector<Change> changes;
        for (int y = 0; y < kPictureSize; ++y) {
            for (int x = 0; x < kPictureSize; ++x) {
                // The middle of the pixel, as a fraction of the picture from its centre: column 0
                // gives 0.5 / 200 - 0.5 = -0.4975.
                const Vec2 offset = (Vec2(x, y) + 0.5f) / float(kPictureSize) - 0.5f;
                if (a.at(x, y) == b.at(x, y))
                    continue;
                const Vec4 levels = glm::round(glm::abs(Vec4(a.at(x, y)) - Vec4(b.at(x, y))) * 255.0f);
                // The camera looks back along z, so x is mirrored: column 0 lies 0.149 m to the
                // positive side of the centre. Rows count upwards and keep their sign. A pixel
                // counts by its most changed channel, not by the sum.
                changes.push_back({Vec2(m_centre.value()) + offset * Vec2(-kPictureMetres, kPictureMetres),
                                   int(std::max({levels.r, levels.g, levels.b, levels.a}))});
            }
        }
        return changes;
    }

    /// The most that any of them changed by: 0 for none.
    static int Largest(auto&& changes) {
        int largest = 0;
        for (const Change& change : changes)
            largest = std::max(largest, change.levels);
        return largest;
    }

private:
    // Empty until the first Portrait, then fixed for the life of the fixture, which is one test.
    std::optional<Vec3> m_centre;
};

// Compares points by index, so both lists must come from the same mesh layout. A shorter `to`
// throws, extra points in it are ignored, and an empty `from` gives 0. A test that expects 0 asks
// for positions that have not changed at all.
float LargestMove(const std::vector<Vec3>& from, const std::vector<Vec3>& to) {
    float largest = 0;
    for (std::size_t i = 0; i < from.size(); ++i)
        largest = std::max(largest, glm::distance(from[i], to.at(i)));
    return largest;
}

/// The most that a point near the head has moved, and the most that one has slipped against its nearest head vertex.
struct Following {
    Following(const std::vector<Vec3>& points, const std::vector<Vec3>& movedPoints, const std::vector<Vec3>& head,
              const std::vector<Vec3>& movedHead, float reach) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The nearest vertex is chosen in the shape before the move and then followed by its
            // index. `head` must not be empty, or there would be nothing to point at.
            const auto nearest = std::ranges::min_element(
                head, {}, [&](const Vec3& vertex) { return glm::distance(vertex, points[i]); });
            // Points farther off than `reach` are left out, such as the ends of long hair, which
            // need not follow the skin.
            if (glm::distance(*nearest, points[i]) > reach)
                continue;
            const Vec3 step = movedPoints[i] - points[i];
            move = std::max(move, glm::length(step));
            // Slip compares steps, not distances: a point that moves 6 mm beside a vertex that
            // moves 5 mm the same way has slipped 1 mm. The two maxima may come from different
            // points.
            slip = std::max(slip, glm::distance(step, movedHead[nearest - head.begin()] - *nearest));
        }
    }

    float move = 0;
    float slip = 0;
};

} // namespace

// Three forehead and brow sliders go to their full value. Hair within 5 mm of the skin and lashes
// within 1 mm must move with it, slipping by less than a third of their move. The lower bounds on
// the move also catch the case where no point lay within reach, which would leave both figures at
// 0.
TEST_F(HeadTest, AStoredFaceShapeChangesTheFaceAndHairAndLashesFollow) {
    const auto skin = Vertices("Head"), hair = Vertices("__SpringHair_"), lashes = Vertices("Eyelash");
    // The uniform is compared with its own value from before, since the make-up's starting offset
    // is not 0.
    const float shade = Piece("EyeShadow")->sharedMaterial()->GetFloat("_AlbedoAlphaUVIndividuallyValueY");
    const Vec3 forehead = Landmark("ETou_C_10");
    using enum BlendShapeParam;
    for (const BlendShapeParam slider : {ETou_C_10, TaiYangXue_C_10, ShangYanJian_C_10})
        SetSliderValue(faceShape(), slider, 1);
    ASSERT_TRUE(Rebuild());
    avatar->ForceUpdate();

    EXPECT_NEAR(Landmark("ETou_C_10").z - forehead.z, 0.006f, 0.001f);
    const Following scalp(hair, Vertices("__SpringHair_"), skin, Vertices("Head"), 0.005f);
    EXPECT_GT(scalp.move, 0.003f);
    EXPECT_LT(scalp.slip, scalp.move / 3);
    const Following lids(lashes, Vertices("Eyelash"), skin, Vertices("Head"), 0.001f);
    EXPECT_GT(lids.move, 0.0012f);
    EXPECT_LT(lids.slip, lids.move / 3);
    // The lid rises by 1.2 mm, amplified by a half.
    EXPECT_NEAR(Piece("EyeShadow")->sharedMaterial()->GetFloat("_AlbedoAlphaUVIndividuallyValueY") - shade,
                0.0018f * 80.2f, 0.04f);
}

// Reuse is recognised by identity: an unchanged rebuild must hand back the same diff meshes, and a
// changed slider must give another. Going back to the first value bakes again, and the result must
// match vertex for vertex.
TEST_F(HeadTest, ARebuildTakesTheFaceShapeAgainUntilItsParametersChange) {
    using enum BlendShapeParam;
    SetSliderValue(faceShape(), ETou_C_10, 1);
    ASSERT_TRUE(Rebuild());
    const auto shape = head().curGenFaceHeadDiffMeshData();
    const auto matched = head().GetHeadMatchedDiffMeshData(false);
    const auto skin = Vertices("Head"), lashes = Vertices("Eyelash");
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(head().curGenFaceHeadDiffMeshData(), shape);
    EXPECT_EQ(head().GetHeadMatchedDiffMeshData(false), matched);
    EXPECT_EQ(LargestMove(skin, Vertices("Head")), 0);
    EXPECT_EQ(LargestMove(lashes, Vertices("Eyelash")), 0);

    SetSliderValue(faceShape(), ETou_C_10, 0.5f);
    ASSERT_TRUE(Rebuild());
    EXPECT_NE(head().curGenFaceHeadDiffMeshData(), shape);
    EXPECT_GT(LargestMove(skin, Vertices("Head")), 0.001f);
    // Baked anew, the first shape is the same to the bit.
    SetSliderValue(faceShape(), ETou_C_10, 1);
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(LargestMove(skin, Vertices("Head")), 0);
    EXPECT_EQ(LargestMove(lashes, Vertices("Eyelash")), 0);
}

// Fits the body and lashes to a widened head by the direct update calls, then gives the same head
// to a full build and expects no difference at all. If one path changes its fitting and the other
// does not, this fails.
TEST_F(HeadTest, BodyAndLashesRefittedInPlaceAreWhatABuildWouldBake) {
    const auto body = avatar->bakedBodyMeshDataEntity();
    // A copy, because the refit below writes into `body` itself. The lashes come back as a
    // separate mesh, so the shown piece still has the old ones to compare with.
    const std::vector<Vec3> bodyBefore = body->vertices().vector();
    std::vector<Vec3> swollen = head().GetHeadMatchedDiffMeshData(false)->vertices().vector();
    for (Vec3& vertex : swollen)
        vertex.x *= 1.05f;
    const auto shape = MakeRef<ADE::MeshDiffDataEntity>();
    // The standard head's mesh code goes with vertices widened by 5%: one at x = 0.08 moves to
    // 0.084.
    shape->Assign(AvatarHelper::GetStandardHeadMeshData()->meshCode(), {.vertices = swollen});

    avatar->UpdateBodyMeshWithHeadMesh(*body, *shape);
    const std::vector<Vec3> lashes = avatar->UpdateEyelashMeshWithHeadMesh(*shape)->vertices().vector();
    EXPECT_GT(LargestMove(bodyBefore, body->vertices().vector()), 0.001f);
    EXPECT_GT(LargestMove(Vertices("Eyelash"), lashes), 0.001f);

    // Without parameters the build takes the document's head mesh as it is; with them it would
    // bake another shape over the widened one.
    document().primaryData()->ResetShapeParams();
    document().setHeadMeshData(shape);
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(LargestMove(Vertices("BodySkin"), body->vertices().vector()), 0);
    EXPECT_EQ(LargestMove(Vertices("Eyelash"), lashes), 0);
}

// The cached mesh is a copy of the document's own, so their vertices cannot tell which was used;
// the comparisons go by identity. Once the parameters are reset, the cache must be passed over
// although it is still set.
TEST_F(HeadTest, TheCachedShapeStandsInForTheBakeOnlyWhileThereAreParameters) {
    const auto cached = MakeRef<ADE::MeshDiffDataEntity>();
    cached->CopyFrom(*document().headMeshData());
    document().setCachedHeadMeshData(cached);
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(head().curGenFaceHeadDiffMeshData(), cached);

    document().primaryData()->ResetShapeParams();
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(head().curGenFaceHeadDiffMeshData(), document().headMeshData());
}

// The stub has the right mesh code and just three vertices, so the count alone is wrong. It must
// be refused both when parameters make the build bake and when the mesh is used directly.
TEST_F(HeadTest, AHeadWithTooFewVerticesFailsTheBuild) {
    const auto stub = MakeRef<ADE::MeshDiffDataEntity>();
    stub->Assign(document().headMeshData()->meshCode(), {.vertices = {3, Vec3(0)}});
    document().setHeadMeshData(stub);
    EXPECT_FALSE(Rebuild()) << "baked";
    document().primaryData()->ResetShapeParams();
    EXPECT_FALSE(Rebuild()) << "as it is";
}

TEST_F(HeadTest, TheEyesKeepTheirSizeUnderTheAnimation) {
    document().primaryData()->SetFloat(ADE::AvatarPrimaryDataEntity::FieldIndex::EyeballScale, 1.1f);
    ASSERT_TRUE(Rebuild());
    const Vec3 place = Bone("LefteyeT")->localPosition();
    // Spoils the position on purpose: it can come back only if something writes it again during
    // the frames that follow.
    Bone("LefteyeT")->setLocalPosition(Vec3(0));
    Frames(3);
    EXPECT_EQ(Bone("LefteyeT")->localPosition(), place);
    EXPECT_EQ(Bone("RighteyeT")->localScale(), Vec3(1.1f));
}

// Puts on one product at a time and compares its picture with a bare face. A box around a
// landmark, in metres, says where changes belong: the lipstick's is 60 by 34 mm around the mouth
// line, or about 40 by 23 pixels.
TEST_F(HeadTest, EachMakeUpChangesOnlyItsOwnPartOfThePicture) {
    struct Case {
        const char* product;
        const char* centre;
        /// Half the width and half the height.
        Vec2 reach;
    };
    const Case cases[] = {
        {"lipstick-rose", "MouthLine", {0.03f, 0.017f}},  {"eyeliner-black", "Nasion", {0.057f, 0.018f}},
        {"eyeshadow-bronze", "Nasion", {0.062f, 0.024f}}, {"mascara", "Nasion", {0.06f, 0.022f}},
        {"brow-pencil", "Nasion", {0.07f, 0.035f}},       {"blush-peach", "NoseTip", {0.08f, 0.04f}},
        {"foundation-ivory", "Nasion", {0.085f, 0.125f}}, {"highlighter", "Nasion", {0.085f, 0.125f}},
        {"contour", "Nasion", {0.085f, 0.125f}},          {"look-evening", "Nasion", {0.085f, 0.125f}},
    };
    TakeOffMakeUp();
    Redress();
    const test::Picture bare = Portrait("bare");
    // With no make-up on, just the three reserved places remain.
    EXPECT_EQ(Piece("Head")->sharedMaterials().size(), 3);

    for (const Case& makeUp : cases) {
        SCOPED_TRACE(makeUp.product);
        PutOn(makeUp.product);
        Redress();
        const std::vector<Change> changes = Changes(bare, Portrait(makeUp.product));
        const Vec2 centre = Landmark(makeUp.centre);
        const auto outside = [&](const Change& change) {
            // A pixel is outside when it leaves the box on either axis.
            return any(greaterThan(abs(change.place - centre), makeUp.reach));
        };
        EXPECT_GT(std::ranges::count_if(changes, std::not_fn(outside)), 50);
        // Elsewhere, only the light that the new colour bounces onto the chin and neck, by a few levels here and
        // there: nothing that one could see.
        EXPECT_LE(std::ranges::count_if(changes, outside), kPictureSize * kPictureSize / 200);
        EXPECT_LE(Largest(changes | std::views::filter(outside)), 4);
        // Takes the product off again so that the next case starts from the bare face. No reload
        // is needed here, since the next pass has its own.
        suit().SetClosetItemInvalid(makeUp.product);
    }
}

// The usual make-up is still worn, yet the list must shrink to the three reserved places: the
// whole-face look leaves no room for single products. Its opacity of 0.25 must arrive at the
// face's own material.
TEST_F(HeadTest, WholeFaceMakeUpReplacesTheSkinAndAllOtherMakeUp) {
    PutOn("look-evening", 0.25f);
    Redress();
    EXPECT_EQ(Piece("Head")->sharedMaterials().size(), 3);
    EXPECT_EQ(FaceMaterial(kFace)->GetFloat("_MorphLayerIntensity"), 0.25f);

    suit().SetClosetItemInvalid("look-evening");
    faceShape().SetFloatParam(ParamKey_SkinPreviewByTimeValue, 0.5f);
    Redress();
    EXPECT_EQ(head().GetFaceTexture(), document().GetTexture(AvatarData::TextureIndex::HeadCurrentTex));
}

TEST_F(HeadTest, ARemovedEyebrowStyleStaysAwayAndTheEyelidComesAndGoes) {
    // With the pencil gone, the eyebrow material checked below can come only from the style.
    suit().SetClosetItemInvalid("brow-pencil");
    faceShape().SetByteParam(ParamKey_EyebrowType, 3);
    Redress();
    const test::Picture styled = Portrait("eyebrow-style");
    ASSERT_TRUE(FaceMaterial(kEyebrow));
    EXPECT_FALSE(head().OnEyelidTypeChanged(0));

    faceShape().SetByteParam(ParamKey_EyebrowType, 0);
    // Applies the type to the living head without a rebuild; the picture must still change.
    head().UpdateMedicalBeautyEyebrow();
    const test::Picture natural = Portrait("eyebrow-natural");
    EXPECT_GT(Changes(styled, natural).size(), 100);

    faceShape().SetByteParam(ParamKey_EyelidType, 1);
    const Handle<Material> eyelid = head().OnEyelidTypeChanged(1);
    EXPECT_EQ(FaceMaterial(kEyelid), eyelid);
    // The place is there but empty, as at() does not throw. Adding the eyelid must not bring back
    // the eyebrow that was removed.
    EXPECT_FALSE(FaceMaterial(kEyebrow));
    EXPECT_GT(Changes(natural, Portrait("eyelid")).size(), 20);
    head().OnEyelidTypeChanged(0);
    // Not one pixel may differ, which holds only because the animation and the hair are kept still
    // between pictures.
    EXPECT_THAT(Changes(natural, Portrait("no-eyelid")), testing::IsEmpty());
}

// With type 3 the style takes the eyebrow's place and the pencil's texture is gone from it; with
// type 13 the pencil's is back. A new skin texture must then reach the face and the first make-up,
// but not overwrite the pencil's.
TEST_F(HeadTest, EyebrowMakeUpYieldsToAStyleAndKeepsItsOwnTexture) {
    const Handle<engine::Texture> pencil = FaceMaterial(kEyebrow)->GetTexture("_MainTex");
    // The body's texture serves as the new skin because it is already loaded and easy to recognise
    // in a material.
    const Handle<engine::Texture> otherSkin = document().bodyTexCurrent();
    faceShape().SetByteParam(ParamKey_EyebrowType, 3);
    Redress();
    head().SetFaceTexture(otherSkin);
    EXPECT_NE(FaceMaterial(kEyebrow)->GetTexture("_MainTex"), pencil);

    faceShape().SetByteParam(ParamKey_EyebrowType, 13);
    head().UpdateMedicalBeautyEyebrow();
    head().SetFaceTexture(otherSkin);
    EXPECT_EQ(FaceMaterial(kEyebrow)->GetTexture("_MainTex"), pencil);
    EXPECT_EQ(head().GetFaceTexture(), otherSkin);
    EXPECT_EQ(FaceMaterial(kFirstMakeUp)->GetTexture("_MainTex"), otherSkin);
}

TEST_F(HeadTest, FoundationLeavesOutTheEyebrowsOnlyWhileTheyAreTheFacesOwn) {
    TakeOffMakeUp();
    // The one product worn, so the first make-up place is the foundation's.
    PutOn("foundation-ivory");
    faceShape().SetByteParam(ParamKey_EyebrowType, 3);
    Redress();
    const Handle<engine::Texture> mask = AvatarHelper::GetFacefoundationMaskWithoutMouth();
    EXPECT_EQ(FaceMaterial(kFirstMakeUp)->GetTexture("_DecalAlphaMap"), mask);

    faceShape().SetByteParam(ParamKey_EyebrowType, 0);
    head().UpdateMedicalBeautyEyebrow();
    // Compares handles, so the document must give the same texture each time it is asked for the
    // same shape and mask.
    EXPECT_EQ(FaceMaterial(kFirstMakeUp)->GetTexture("_DecalAlphaMap"),
              document().BuildShapeTextureExcludeEyebrow(ShapeTextureIndex::FaceFoundation, mask));
}

// The first colour is red and the rest blue, so a shift or a reversal would show. Five colours
// fill the eye shadow's _CombineColor1 to 5 and need the second mask; the lip material has no such
// properties and takes just the first colour, as its main one.
TEST_F(HeadTest, AProductsColoursGoWhereItsMaterialHasRoomForThem) {
    const auto paint = [this](ClothesSuitOrnamentIndex::Value slot, std::size_t count) {
        std::vector<Color32> colors(count, {0, 0, 255, 255});
        colors.front() = {255, 0, 0, 255};
        // Written straight into the decal data of a product already worn, so a Rebuild is enough
        // and nothing has to be loaded.
        suit().ornamentRuntimeItems[slot]->data().As<AvatarFaceDecalContainerData>()->setSkuColorValue(colors);
    };
    paint(ClothesSuitOrnamentIndex::EyeShadow, 5);
    paint(ClothesSuitOrnamentIndex::Lip, 4);
    ASSERT_TRUE(Rebuild());

    const Handle<Material> shadow = FaceMaterial(kFirstMakeUp), lip = Piece("Head")->sharedMaterials().back();
    EXPECT_TRUE(shadow->IsKeywordEnabled("_KEYWORD_DECAL_COLORELEMENT_C8"));
    EXPECT_EQ(shadow->GetColor("_CombineColor1"), Color(1, 0, 0, 1));
    EXPECT_EQ(shadow->GetColor("_CombineColor5"), Color(0, 0, 1, 1));
    EXPECT_EQ(shadow->GetTexture("_CombineColorMaskMap2"), AvatarHelper::GetEyeshadow57ChannelsTex());
    EXPECT_EQ(lip->GetColor("_MainColor"), Color(1, 0, 0, 1));
    EXPECT_FALSE(lip->HasProperty("_CombineColor1"));
}

// Uses FaceMaterials directly, on a mesh with two sub-meshes. The neck comes first and wears the
// body's material, which moves the face to place 1 and the eyelid to 2, one later than on the
// usual head.
TEST_F(HeadTest, AHeadWithANeckOfItsOwnKeepsBothSkinsThroughAnEyelidChange) {
    const auto mesh = MakeRef<ADE::MeshDataEntity>();
    // The sub-meshes have 3 and 6 indices, so the size shows that the face's triangles have stayed
    // second.
    mesh->Assign({.channels = {.vertices = {3, Vec3(0)}}, .trianglesGroup = {{0, 1, 2}, {0, 1, 2, 2, 1, 0}}});
    const Handle<Material> body = Piece("BodySkin")->sharedMaterial();
    const auto renderer = Node::Create()->AddComponent<engine::SkinnedMeshRenderer>();
    FaceMaterials face(avatar, *mesh);
    face.setRenderer(renderer);
    face.UpdateMedicalBeautySkinPreviewByTime();
    face.SetBodyMaterial(body);
    faceShape().SetByteParam(ParamKey_EyelidType, 1);
    const Handle<Material> eyelid = face.OnEyelidTypeChanged(1);

    EXPECT_EQ(face.triangles()[1].size(), 6);
    EXPECT_EQ(renderer->sharedMaterials()[0], body);
    EXPECT_EQ(renderer->sharedMaterials()[1]->GetTexture("_MainTex"), head().GetFaceTexture());
    EXPECT_EQ(renderer->sharedMaterials()[2], eyelid);
}

using HairTest = HeadTest;

// Moves the hairline on the living hair part, then changes the head's shape. With false as its
// first argument the refit keeps to the head it knew, so nothing moves; with true it takes the new
// one. The last result must equal a full rebuild exactly.
TEST_F(HairTest, ARefitWhileEditingGivesWhatABuildWould) {
    const auto part = avatar->GetAvatarPart<AvatarHairPart>(AvatarPartType::Hair);
    const auto standardHead = AvatarHelper::GetGenFaceStandardSkeletonMeshData();
    const std::vector<Vec3> before = Vertices("__SpringHair_");
    faceShape().SetFloatParam(ParamKey_hairLineBase, 1);
    part->UpdateHairLineMesh(false, standardHead, head().curGenFaceHeadDiffMeshData());
    const std::vector<Vec3> receded = Vertices("__SpringHair_");
    EXPECT_NEAR(LargestMove(before, receded), 0.012f, 0.002f);

    SetSliderValue(faceShape(), BlendShapeParam::ETou_C_10, 1);
    // Replacing just the head part gives a newly shaped head while `part`, the hair, lives on. A
    // Rebuild here would refit the hair as well and leave nothing to check.
    avatar->RemoveAvatarPart(AvatarPartType::Head);
    avatar->AddAvatarPart(AvatarPartType::Head, AvatarUseCase::Normal);
    part->UpdateHairLineMesh(false, standardHead, head().curGenFaceHeadDiffMeshData());
    EXPECT_EQ(LargestMove(receded, Vertices("__SpringHair_")), 0);
    part->UpdateHairLineMesh(true, standardHead, head().curGenFaceHeadDiffMeshData());
    const std::vector<Vec3> edited = Vertices("__SpringHair_");
    EXPECT_GT(LargestMove(receded, edited), 0.001f);
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(LargestMove(edited, Vertices("__SpringHair_")), 0);
}

// The first style brings a root of its own, "Hair", which must be hung below HeadLine. The second
// names HeadLine itself as its root, so Tail must join the avatar's existing bone. Removing the
// hair must take the style's bones and leave HeadLine in both cases.
TEST_F(HairTest, ItsOwnBonesHangFromTheHeadAndOnlyTheyGoWithIt) {
    const auto hair = avatar->GetAvatarPart<AvatarHairPart>(AvatarPartType::Hair)->hairData();
    // Without springs the style stands still.
    hair->dataEntity()->springManagerData = nullptr;
    const auto style = hair->meshHairData();
    const auto mesh = style->baseMeshData();
    for (const std::string root : {"Hair", "HeadLine"}) {
        SCOPED_TRACE(root);
        const auto skeleton = MakeRef<ADE::SkeletonDataEntity>();
        skeleton->setBones({{root, NameHash(root), 0, Vec3(0), engine::kNoRotation, Vec3(1)},
                            {"Tail", NameHash("Tail"), NameHash(root), Vec3(0), engine::kNoRotation, Vec3(1)}});
        style->Assign(mesh, skeleton, {});
        ASSERT_TRUE(Rebuild());
        ASSERT_TRUE(Bone("Tail"));
        EXPECT_EQ(Bone("Tail")->parent(), Bone(root));
        EXPECT_TRUE(Bone("Tail")->IsChildOf(Bone("HeadLine")));

        const Handle<engine::Mesh> shown = Piece("__StaticMeshHair")->sharedMesh();
        avatar->RemoveAvatarPart(AvatarPartType::Hair);
        // The handles turn null once their objects are destroyed, so `shown` tells whether the
        // mesh itself is gone and not just its piece.
        EXPECT_FALSE(shown || Piece("__StaticMeshHair") || Bone("Tail") || Bone("Hair"));
        EXPECT_TRUE(Bone("HeadLine"));
    }
}
