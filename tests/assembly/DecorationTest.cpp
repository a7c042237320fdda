/*
 * Puts hand-made decorations into the avatar's clothes suit and checks the bones, materials and
 * animation layers that come and go with them. Data is first set in a slot of the document, then a
 * rebuild turns it into a piece on the avatar, and taking off works on the avatar's decoration
 * part directly. Bones that a decoration brings along may be shared with others, and its clips
 * play on an extra layer that follows the main one. Most of the checks concern what must remain,
 * or must be gone, after a removal.
 */
#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "avatar/parts/AvatarDecorationHelper.h"
#include "avatar/parts/AvatarDecorationPart.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "hair/HairParam.h"
#include "tests/assembly/HandMadeDecoration.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

using engine::NameHash;
using Slot = ClothesSuitDecorationIndex;
using test::MakeDecoration;

namespace {

class DecorationTest : public ShownAvatarTest {
protected:
    // Replaces the data in the slot and builds its runtime data. The avatar takes it on with the
    // next Rebuild().
    void Wear(Slot::Value slot, const Ref<AvatarDecorationData>& decoration) {
        AvatarClothesSuitSlotTraits::GetTraitByCategoryAndSubCategorySlotIndex(AvatarModelCategory::Decoration, slot)
            ->GetRuntimeItem(*document().clothesSuitInstance(), true)
            ->setData(decoration);
        decoration->AsyncBuildRuntimeData(
            std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp));
    }

    // Removes the piece from the avatar's part, and lets two frames pass before anything is
    // checked.
    void TakeOff(Slot::Value slot) {
        avatar->GetAvatarPart<AvatarDecorationPart>(AvatarPartType::Decoration)->RemoveOne(slot);
        Frames(2);
    }

    /// Ends the idling, and plays a state of that name on the main layer.
    void PlayMain(const std::string& name) {
        // Without this the idling could change the state again while a test relies on the one it
        // started.
        avatar->SetAnimationManager(nullptr);
        const Ref<VNAnimationClip> clip = MakeDecoration({"Hips"}, {name})->clipSet()->clips[0];
        // The decoration that the clip was taken from is temporary, so the fixture holds the clip
        // for as long as the layer may play it.
        m_mainClips.push_back(clip);
        mainLayer().AddState(std::make_shared<VNAnimatorState>(VNAnimatorState{clip.shared(), name}));
        avatar->animator()->Play(name, 0, 0, 0);
        // Runs 0.75 s in three steps, so the state is well under way when a layer joins it.
        Frames(3, 0.25f);
    }

    VNAnimatorStateMachine& mainLayer() const { return *avatar->animator()->GetLayer(0)->stateMachine; }

    // Gives the hash of the state's name, to be compared with NameHash() of the expected one.
    std::int32_t Playing(std::string_view layerName) const {
        const VNAnimator& animator = *avatar->animator();
        return animator.GetCurrentAnimatorStateInfo(animator.GetLayerIndex(layerName)).shortNameHash;
    }

private:
    std::vector<Ref<VNAnimationClip>> m_mainClips;
};

} // namespace

TEST_F(DecorationTest, TakingOneOffDestroysOnlyTheBonesThatItAdded) {
    // The avatar's hair has extra bones of its own, so the count is compared with this one and not
    // with zero.
    const auto hairBones = avatar->noneMainBoneMap().size();
    // The names form a chain from parent to child. "Neck1" belongs to the avatar already, and only
    // "brim" and "feather" are added.
    Wear(Slot::Hat, MakeDecoration({"Neck1", "brim", "feather"}));
    Wear(Slot::Watch, MakeDecoration({"Root", "Hips", "fob"}));
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(Piece("Hat")->bones().at(0), Bone("feather"));
    EXPECT_THAT(Piece("Hat")->sharedMaterials(), testing::ElementsAre(testing::IsTrue(), testing::IsTrue()));
    EXPECT_EQ(Bone("fob")->parent(), Bone("Hips"));

    TakeOff(Slot::Watch);
    // The watch named "Hips" too, but did not add it, so it has to stay, as do the bones of the
    // hat.
    EXPECT_TRUE(Bone("Hips") && Bone("feather"));
    EXPECT_FALSE(avatar->allBoneMap().contains(NameHash("fob")) || Piece("Watch"));
    TakeOff(Slot::Hat);
    // Taking off from a slot that is already empty must change nothing.
    TakeOff(Slot::Hat);
    EXPECT_FALSE(Bone("brim"));
    EXPECT_EQ(avatar->noneMainBoneMap().size(), hairBones);
}

TEST_F(DecorationTest, AnEmptyPlaceAmongTheMaterialsLeavesOnlyItsSubMeshBare) {
    const Ref<ADE::AvatarDecorationDataEntity> hat = MakeDecoration({"Neck1"})->dataEntity();
    // The second of the two sub-meshes loses its material. The place has to stay in the list as an
    // empty one, or later materials would move to the wrong sub-mesh.
    hat->materialDatas()->setItem(1, nullptr);
    // The coat shares mesh and materials with the hat, so that clothes and decorations are held to
    // the same rule.
    const auto coat = MakeRef<ADE::AvatarClothesDataEntity>();
    coat->setMeshData(hat->meshData());
    coat->setMaterialArrayData(hat->materialDatas());

    Wear(Slot::Hat, MakeRef<AvatarDecorationData>(hat));
    AvatarClothesSuitInstance& suit = *document().clothesSuitInstance();
    const AvatarClothesSuitSlotTrait& coatSlot = *AvatarClothesSuitSlotTraits::GetTraitByConflictType(1050);
    coatSlot.GetEntityItem(*suit.dataEntity(), true);
    const auto coatData = MakeRef<AvatarClothesData>(coat);
    coatSlot.GetRuntimeItem(suit, true)->setData(coatData);
    coatData->AsyncBuildRuntimeData(nullptr);
    ASSERT_TRUE(Rebuild());
    Frames(1);
    for (const char* piece : {"Hat", "Coat"})
        EXPECT_THAT(Piece(piece)->sharedMaterials(), testing::ElementsAre(testing::IsTrue(), testing::IsFalse()));
}

TEST_F(DecorationTest, AnExtraBoneLastsUntilItsLastUserGoes) {
    // Both earrings ask for a bone of the same name and share one. Removing it with the first
    // would take it from under the second.
    Wear(Slot::LeftEarring, MakeDecoration({"Neck1", "chain"}));
    Wear(Slot::RightEarring, MakeDecoration({"Neck1", "chain"}));
    ASSERT_TRUE(Rebuild());
    const Handle<Node> chain = Bone("chain");
    TakeOff(Slot::LeftEarring);
    EXPECT_TRUE(chain);
    TakeOff(Slot::RightEarring);
    EXPECT_FALSE(chain);
}

TEST_F(DecorationTest, OneWithoutMeshIsSkippedAndOneWithoutItsBoneFailsTheBuild) {
    // An entity without a mesh is logged and passed over, and the build as a whole still succeeds.
    Wear(Slot::Hat, MakeRef<AvatarDecorationData>(MakeRef<ADE::AvatarDecorationDataEntity>()));
    EXPECT_TRUE(Rebuild());
    EXPECT_TRUE(Logged("配件丢失模型数据。"));

    // The avatar has no bone "Tail" to hang the chain on. The build fails and must leave neither
    // the piece nor its bone "bow" behind.
    Wear(Slot::Glasses, MakeDecoration({"Tail", "bow"}));
    EXPECT_FALSE(Rebuild());
    EXPECT_FALSE(Piece("Glasses") || Bone("bow"));
}

TEST_F(DecorationTest, LayersFollowTheMainOneUntilTheLastAccessoryGoes) {
    PlayMain("nod");
    Wear(Slot::Hat, MakeDecoration({"Neck1", "brim"}, {"nod", "bow"}));
    Wear(Slot::Glasses, MakeDecoration({"Neck1"}));
    ASSERT_TRUE(Rebuild());
    // Built twice on purpose: the layer count has to stay at 3 and not grow with each build.
    ASSERT_TRUE(Rebuild());
    // Two layers exist without decorations, and the hat's clips add the third. The glasses have no
    // clips and add none.
    EXPECT_EQ(avatar->animator()->layerCount(), 3);
    EXPECT_EQ(Playing("DecorationHat"), NameHash("nod"));
    PlayMain("bow");
    EXPECT_EQ(Playing("DecorationHat"), NameHash("bow"));

    // Its clips are released under the layer that still plays them.
    Wear(Slot::Hat, MakeDecoration({"Neck1"}));
    TakeOff(Slot::Hat);
    // The glasses are still worn, so the layer remains, although they have no clips of their own.
    EXPECT_EQ(avatar->animator()->layerCount(), 3);
    TakeOff(Slot::Glasses);
    EXPECT_EQ(avatar->animator()->layerCount(), 2);
    // The decoration layer listens to the main one. A listener left here would be called for a
    // layer that is gone.
    EXPECT_THAT(mainLayer().OnSyncState, testing::IsEmpty());
}

TEST_F(DecorationTest, TheHelperJoinsTheMainLayerWhereItIsAndLeavesNothingBehind) {
    PlayMain("nod");
    const RuntimeRef<AvatarDecorationData> plait = MakeDecoration({"Neck1", "plait"}, {"nod"});
    plait->AsyncBuildRuntimeData(
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp));
    // Counted after the runtime data is built, so the difference at the end is due to the helper
    // alone.
    const std::size_t objects = engine::LiveObjectCount();

    AvatarDecorationHelper helper;
    // The second call has to replace what the first one made. Otherwise the layer count would be 4
    // and the object count would not return to its start.
    helper.Initialize(avatar, plait.ref(), "Plait");
    const auto renderer = helper.Initialize(avatar, plait.ref(), "Plait");
    EXPECT_EQ(renderer, Piece("Plait"));
    helper.AddToOITManager();
    EXPECT_EQ(avatar->animator()->layerCount(), 3);
    // The main layer has been playing for a while, so a layer starting from 0 would fail here.
    EXPECT_EQ(avatar->animator()->GetCurrentAnimatorStateInfo(2).normalizedTime,
              mainLayer().GetCurrStateNormalizedTime());

    helper.Destroy();
    EXPECT_EQ(avatar->animator()->layerCount(), 2);
    EXPECT_EQ(engine::LiveObjectCount(), objects);
}

TEST_F(DecorationTest, OneWornAsHairTakesTheHairsColour) {
    const Ref<AvatarClothesSuitInstance> suit = document().clothesSuitInstance();
    const auto wig = MakeDecoration({"HeadLine", "curl"});
    suit->ornamentRuntimeItems[ClothesSuitOrnamentIndex::Hair]->setData(wig);
    wig->AsyncBuildRuntimeData(
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp));
    // The colour is set on the suit's hair parameters, not on the wig, and before the rebuild that
    // hands it to the material.
    suit->dataEntity()->EditHairParam()->rgbaColor = {0, 0, 1, 1};
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(Piece("Hair")->sharedMaterial()->GetColor("_MainColor"), Color(0, 0, 1, 1));

    avatar->RemoveAvatarPart(AvatarPartType::Hair);
    EXPECT_FALSE(Piece("Hair") || Bone("curl"));
}
