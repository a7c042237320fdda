/*
 * Drives an open face shape state through its setters and mode changes, then checks what these
 * leave behind: the percent bytes in the parameter table, the brow entry in the document, and the
 * head, hair and materials on screen. The fixture opens one state per test and offers readers for
 * those places. Slider, curve line and control vertex edits can be read back with no frame run,
 * whereas eyelid fades, first brow loads and camera moves need frames, so tests wait for a
 * callback or count frames. Several tests also keep using a state after it has been closed, to pin
 * what it answers then.
 */
#include "app/GameInit.h"
#include "avatar/AvatarHelper.h"
#include "content/LocalShapes.h"
#include "document/entities/MaterialData.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Screen.h"
#include "engine/input/Input.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "states/camera/IAvatarCameraController.h"
#include "states/tweens/TweenUpdate.h"
#include "tests/assembly/FaceShapeStateTest.h"
#include "tests/support/Allocations.h"
#include "wardrobe/ECAvatarManager.h"

namespace {

namespace FaceShape = AModules::AvatarFaceShape;
namespace Content = AContent::LocalContentTable;
using Region = MedicalBeautyState::RegionName;
using Line = MedicalBeautyState::CurveLineName;

class FaceShapeParamsTest : public FaceShapeStateTest {
protected:
    // GoogleTest skips the test body after a fatal failure in SetUp, so the tests can use the
    // state without checking it first.
    void SetUp() override {
        FaceShapeStateTest::SetUp();
        state = Open();
        ASSERT_TRUE(state && state->isBuilt());
    }

    // Gives the slot's stored bytes as {min, max}. A slider is kept as whole percents on one side
    // of zero: -0.35 is {35, 0}, 0.99 is {0, 99} and a centred slider is {0, 0}.
    std::pair<int, int> Bytes(Slot slot) {
        const FaceShape::BlendShapeParamItem& item = FaceShape::itemOf(slot);
        return {table().GetByteParam(item.minParamId), table().GetByteParam(item.maxParamId)};
    }

    /// Enters a mode and runs frames until the camera has arrived.
    void Enter(const std::function<void(MedicalBeautyState::Finished)>& enter) {
        Calls arrived;
        enter(arrived.callback());
        // Waits for a count of exactly 1, so a mode change that calls back twice within one frame
        // fails here. A failed ASSERT in a helper returns from the helper alone; the calling test
        // still runs on.
        ASSERT_TRUE(FramesUntil([&] { return arrived.count == 1; }));
    }

    /// The head's eyelid, as the double eyelid shows it; none while it shows none.
    Handle<engine::Material> Eyelid() {
        // The material on the head is recognised by sharing its name with the default eyelid
        // material, not by being the same object. Entries of the list may be null, hence the check
        // before the name is read.
        const std::string& name = AvatarHelper::GetEyelidDefaultMaterial()->name();
        for (const Handle<engine::Material>& material : Piece("Head")->sharedMaterials()) {
            if (material && material->name() == name)
                return material;
        }
        return {};
    }

    // Needs an eyelid on the head: without one Eyelid() returns an empty handle, and this
    // dereferences it unchecked. Switch a type on first.
    float Opacity() { return Eyelid()->GetFloat("_GlobalOpaque"); }

    // Put on the avatar's own node, which is also where the eyelid fade keeps its tween. Adding
    // one therefore collides with a running fade, which is what the caller wants to provoke.
    Handle<TweenUpdate2> AvatarTween() { return TweenUpdate2::Add(avatar->node(), 1, 5); }

    /// The brow that the document holds for the head to show.
    const AvatarAccessoryDataBase* Brow() { return document().GetShapeContentData(ShapeMaterialType, 1).get(); }

    // The name must exist in the content table, as the lookup's result is dereferenced at once.
    static const MaterialData* RowMaterial(std::string_view name) {
        return Content::shapeMaterialData(*Content::GetContentInfoByName(name)).get();
    }

    /// Edits every part that a whole comparison takes away: a slider, the hairline, the brow and the eyelid, which has
    /// faded in by the end.
    void EditEverything() {
        state->SetBlendShapeParam(Slot::BiTou_C_10, Slot::Invalid, 0.5f);
        state->SetHairLineParam(MedicalBeautyState::HairLineParam::HairLineBase, 0.8f);
        Calls brow;
        state->SetEyebrowParam(2, 80, brow.callback());
        state->SetEyelidTypeParam(2);
        // The brow count is tested first, so the opacity is read only once the brow is on. Waiting
        // for opacity 1 matters because a snapshot taken in mid-fade would differ from a later one
        // for that reason alone.
        ASSERT_TRUE(FramesUntil([&] { return brow.count == 1 && Opacity() == 1; }));
    }

    /// The face as drawn: the head's and the hair's vertices, and each of the head's materials.
    struct Look {
        std::vector<Vec3> head;
        std::vector<Vec3> hair;
        // Holds each material's name, shader, texture and opacity rather than the material itself.
        // These can change in place on one and the same material, as a fade does with the opacity,
        // and then comparing handles would see no difference.
        std::vector<std::tuple<std::string, Handle<engine::Shader>, Handle<engine::Texture>, float>> materials;
    };
    Look Shown() {
        Look look{HeadVertices(), Piece("__SpringHair_")->sharedMesh()->vertices(), {}};
        for (const Handle<engine::Material>& material : Piece("Head")->sharedMaterials()) {
            if (material)
                look.materials.emplace_back(material->name(), material->shader(), material->GetTexture("_MainTex"),
                                            material->GetFloat("_GlobalOpaque"));
        }
        return look;
    }
    /// Compared whole, as their printed forms would fill pages.
    static void ExpectSame(const Look& shown, const Look& expected) {
        EXPECT_TRUE(shown.head == expected.head) << "head";
        EXPECT_TRUE(shown.hair == expected.hair) << "hairline";
        EXPECT_TRUE(shown.materials == expected.materials) << "brow and eyelid";
    }

    static constexpr auto ShapeMaterialType = Content::ContentDataType::ShapeMaterial;
    // Held by the fixture as well as by the window, so the object outlives the closing of its
    // window and tests can call a closed state.
    std::shared_ptr<MedicalBeautyState> state;
};

// The first slot is the one being set and the second its mirror; both must end with the same
// bytes. Negative values fill the min byte and positive ones the max byte, and the other byte of
// the pair is set to 0, which shows because the cases run one after another on the same slots.
TEST_F(FaceShapeParamsTest, ASliderKeepsWholePercentWithinItsRangeAndItsPairedSlotFollows) {
    struct Case {
        float val;
        float reads;
        std::pair<int, int> bytes;
    };
    // Percents are cut, not rounded: 0.999 is 99.9 percent and keeps 99, and 0.00005 is 0.005
    // percent and keeps 0. -1.7 is first limited to -1, giving 100 in the min byte. As a float,
    // -0.35 lies a hair nearer zero than 0.35, so the last case makes sure that the cut does not
    // turn 35 into 34.
    const Case cases[] = {
        {0.999f, 0.99f, {0, 99}}, {-1.7f, -1, {100, 0}}, {0.00005f, 0, {0, 0}}, {-0.35f, -0.35f, {35, 0}}};
    for (const Case& c : cases) {
        state->SetBlendShapeParam(Slot::XiaBa_R_20, Slot::XiaBa_L_20, c.val);
        EXPECT_FLOAT_EQ(state->GetBlendShapeParamVal(Slot::XiaBa_R_20), c.reads) << c.val;
        EXPECT_EQ(Bytes(Slot::XiaBa_R_20), c.bytes) << c.val;
        EXPECT_EQ(Bytes(Slot::XiaBa_L_20), c.bytes) << c.val;
    }

    // Without a paired slot only the one is written; slots outside the table change nothing and read 0.
    state->SetBlendShapeParam(Slot::XiaBa_R_20, Slot::Invalid, 0.5f);
    // The first slot is invalid while the paired one is valid, so this shows that the pair is not
    // written by itself. XiaBa_L_20 keeps the -0.35 left by the last case above.
    state->SetBlendShapeParam(Slot::Num, Slot::XiaBa_L_20, 0.5f);
    EXPECT_FLOAT_EQ(state->GetBlendShapeParamVal(Slot::XiaBa_R_20), 0.5f);
    EXPECT_FLOAT_EQ(state->GetBlendShapeParamVal(Slot::XiaBa_L_20), -0.35f);
    EXPECT_EQ(state->GetBlendShapeParamVal(Slot::Num), 0);
    EXPECT_EQ(state->GetBlendShapeParamVal(Slot::Invalid), 0);
}

TEST_F(FaceShapeParamsTest, ASliderReshapesTheHeadInThePicture) {
    engine::Screen::Resize(240, 320);
    Enter([&](auto done) { state->EnterBlendShapeParamEditMode(Slot::BiTou_C_10, done); });
    // Lets two frames pass between the change and the reading of the screen, so the picture shows
    // the new shape.
    const auto shot = [&](float value, const std::string& name) {
        state->SetBlendShapeParam(Slot::BiTou_C_10, Slot::Invalid, value);
        Frames(2);
        const test::Picture picture = test::ReadScreen();
        picture.Save(name);
        return picture.pixels;
    };
    // C++ does not fix which of the two shots is taken first. That does no harm here, as each sets
    // its own value before it reads the screen.
    EXPECT_NE(shot(-1, "face-shape-nose-down"), shot(1, "face-shape-nose-up"));
}

// The eyelid starts off, so the first slider edit must switch type 1 on by itself. Editing a slot
// of the other family then sets that family's C_10 slot to -1, stored as {100, 0}, and clears the
// first family's slot, so the two never add up on the head.
TEST_F(FaceShapeParamsTest, AFanShapedSlotSwitchesTheEyelidOnAndKeepsTheFamiliesApart) {
    state->SetBlendShapeParam(Slot::PingXingShuang_C_20, Slot::Invalid, 0.5f);
    EXPECT_EQ(state->GetEyelidTypeParamVal(), 1);
    state->SetBlendShapeParam(Slot::ShanXingShuang_C_20, Slot::Invalid, 0.4f);
    EXPECT_EQ(Bytes(Slot::ShanXingShuang_C_10), std::pair(100, 0)) << "the fan family's base";
    EXPECT_EQ(Bytes(Slot::PingXingShuang_C_20), std::pair(0, 0));

    // Switching the eyelid off, even when it is off already, clears both families.
    state->SetEyelidTypeParam(0);
    state->SetEyelidTypeParam(0);
    for (const Slot slot : {Slot::ShanXingShuang_C_10, Slot::ShanXingShuang_C_20})
        EXPECT_EQ(Bytes(slot), std::pair(0, 0));

    // Entering a fan-shaped slot's mode puts that family in place of the other at once.
    state->SetBlendShapeParam(Slot::PingXingShuang_C_20, Slot::Invalid, 0.5f);
    const std::vector<Vec3> parallel = HeadVertices();
    // Passes an empty callback and runs no frames: the change of family must be finished when the
    // call returns, without waiting for the camera.
    state->EnterBlendShapeParamEditMode(Slot::ShanXingShuang_C_30, {});
    EXPECT_EQ(Bytes(Slot::ShanXingShuang_C_10), std::pair(100, 0));
    EXPECT_EQ(Bytes(Slot::PingXingShuang_C_20), std::pair(0, 0));
    EXPECT_NE(HeadVertices(), parallel) << "and the head shows it";
    EXPECT_EQ(state->GetEyelidTypeParamVal(), 1);
    // Cut to eight bits, 256 would become 0 and switch the eyelid off. The setter has to turn the
    // value away before it is narrowed to a byte.
    state->SetEyelidTypeParam(256);
    EXPECT_EQ(state->GetEyelidTypeParamVal(), 1) << "no byte wraps round to another type";
}

// The fade is linear. A quarter of 0.8 s is 0.2 s, which 12 frames cover at 60 frames a second, so
// the whole fade takes 48 frames. The tolerance of 0.03 allows about one frame, or 1/48, either
// way, and 12 + 40 = 52 frames lie past the end.
TEST_F(FaceShapeParamsTest, TheEyelidFadesInOverEightTenthsOfASecond) {
    state->SetEyelidTypeParam(2);
    ASSERT_TRUE(Eyelid());
    EXPECT_EQ(Opacity(), 0);
    Frames(12);
    EXPECT_NEAR(Opacity(), 0.25f, 0.03f);
    Frames(40);
    EXPECT_EQ(Opacity(), 1);

    // Between two types only the byte changes.
    const Handle<engine::Material> eyelid = Eyelid();
    state->SetEyelidTypeParam(3);
    EXPECT_EQ(state->GetEyelidTypeParamVal(), 3);
    // The same material with no new fade: going from one type to another must not make the eyelid
    // vanish and fade in again.
    EXPECT_EQ(Eyelid(), eyelid);
}

TEST_F(FaceShapeParamsTest, SwitchingTheEyelidOffMidwayStopsItsFade) {
    state->SetEyelidTypeParam(1);
    Frames(6);
    // The handle is taken while the eyelid is on, so the last check does not depend on whether the
    // head still lists the material after it is switched off.
    const Handle<engine::Material> eyelid = Eyelid();
    ASSERT_TRUE(eyelid);
    state->SetEyelidTypeParam(0);
    // Longer than the 48 frames of a whole fade, so a tween left running would have brought the
    // opacity up to 1 by now.
    Frames(60);
    EXPECT_EQ(eyelid->GetFloat("_GlobalOpaque"), 0);
}

// The fade may lose its tween to any other user of the avatar's node. It must then jump to its end
// value of 1 at once, as no later frame would bring it there and the eyelid would stay half
// transparent.
TEST_F(FaceShapeParamsTest, AFadeCutShortByAnotherTweenOfTheAvatarEndsAtOnce) {
    state->SetEyelidTypeParam(1);
    Frames(6);
    const Handle<engine::Material> eyelid = Eyelid();
    ASSERT_LT(eyelid->GetFloat("_GlobalOpaque"), 1);
    float other = 0;
    // Adding the tween is what ends the fade; the check on the next line runs before any frame has
    // passed.
    AvatarTween()->UpdateCallback = [&](float value) { other = value; };
    EXPECT_EQ(eyelid->GetFloat("_GlobalOpaque"), 1);
    Frames(10);
    EXPECT_GT(other, 0) << "the other tween runs";
    EXPECT_EQ(eyelid->GetFloat("_GlobalOpaque"), 1);

    // The fade is no longer the state's: switching off leaves the other tween alone.
    state->SetEyelidTypeParam(0);
    const float before = other;
    Frames(2);
    EXPECT_GT(other, before);
}

TEST_F(FaceShapeParamsTest, ADestroyedEyelidEndsItsFade) {
    state->SetEyelidTypeParam(1);
    Frames(3);
    // The component is fetched while the fade runs and kept, since the test needs this very tween
    // after its target is gone.
    const Handle<TweenUpdate2> fade = avatar->node()->GetComponent<TweenUpdate2>();
    ASSERT_TRUE(fade && fade->enabled());
    engine::Destroy(Eyelid());
    Frames(2);
    // Without this the tween would go on calling back for a material that no longer exists.
    EXPECT_FALSE(fade->enabled());
}

// The three densities sit on the edges where the row changes: 39 is the last seen to load the
// first row, 40 already loads the second, and 80 loads the third. Each must also look different on
// screen.
TEST_F(FaceShapeParamsTest, EachBrowDensityLoadsItsOwnRowOnceItIsOn) {
    engine::Screen::Resize(240, 320);
    Enter([&](auto done) { state->EnterBlendShapeParamEditMode(Slot::YanJiao_C_10, done); });
    struct Case {
        std::uint8_t density;
        std::string_view row;
    };
    const Case cases[] = {
        {39, "mb_eyebrow_yizi_002_qian"}, {40, "mb_eyebrow_yizi_002_zhong"}, {80, "mb_eyebrow_yizi_002_shen"}};
    std::vector<std::vector<Vec4>> pictures;
    for (const Case& c : cases) {
        int calls = 0;
        const AvatarAccessoryDataBase* onAtCall = nullptr;
        // The brow is read inside the callback, not after it, to prove that the new row is already
        // in the document when the caller is told so.
        state->SetEyebrowParam(2, c.density, [&] {
            ++calls;
            onAtCall = Brow();
        });
        ASSERT_TRUE(FramesUntil([&] { return calls > 0; }));
        // Two more frames after the first answer give a second, unwanted one the chance to arrive
        // before the count is checked, and let the brow reach the screen.
        Frames(2);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(onAtCall, RowMaterial(c.row)) << c.row;
        const test::Picture picture = test::ReadScreen();
        picture.Save(std::string("face-shape-brow-") + std::to_string(c.density));
        pictures.push_back(picture.pixels);
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);

    // The same choice again, and no brow, answer at once.
    for (const std::uint8_t style : {2, 0}) {
        int calls = 0;
        state->SetEyebrowParam(style, 80, [&] { ++calls; });
        // No frame has run since the call, so the answer must have come from within
        // SetEyebrowParam itself.
        EXPECT_EQ(calls, 1);
    }
    Frames(2);
    EXPECT_NE(test::ReadScreen().pixels, pictures[2]) << "style 0 removes the brow";
}

// Requests may finish in another order than they were made. The late load still answers its caller
// once, but it has to notice that a newer choice was made and must leave the brow alone.
TEST_F(FaceShapeParamsTest, ASlowBrowLoadDoesNotOverrideALaterChoice) {
    // The thick brow is loaded already, so the later choice is on before the earlier one has loaded.
    Calls thick;
    state->SetEyebrowParam(2, 80, thick.callback());
    ASSERT_TRUE(FramesUntil([&] { return thick.count == 1; }));
    state->SetEyebrowParam(0, 0, {});

    Calls sparse;
    Calls again;
    state->SetEyebrowParam(2, 10, sparse.callback());
    state->SetEyebrowParam(2, 80, again.callback());
    // Proves the order that the test relies on: the second choice is on before any frame has run,
    // while the first is still loading.
    EXPECT_EQ(again.count, 1);
    ASSERT_TRUE(FramesUntil([&] { return sparse.count == 1; }));
    Frames(5);
    EXPECT_EQ(sparse.count, 1);
    EXPECT_EQ(Brow(), RowMaterial("mb_eyebrow_yizi_002_shen"));
}

TEST_F(FaceShapeParamsTest, ABrowLoadCutShortAnswersAtMostOnceAndPutsNothingOn) {
    const struct {
        const char* name;
        /// A row of its own, which no earlier case has loaded.
        std::uint8_t density;
        std::function<void()> cut;
        /// Whether the module still runs to answer.
        bool answers;
    } cuts[] = {
        {"closing", 10, [&] { LeaveForHome(); }, true},
        {"unloading the avatar", 50,
         [&] {
             Ask("AvatarManager", "UnloadOtherAvatar", {{"avatarId", ""}});
         },
         true},
        // Last, as nothing runs after it.
        {"shutting down", 90, [] { GameInit::instance()->Shutdown(true, true); }, false},
    };
    for (const auto& [name, density, cut, answers] : cuts) {
        SCOPED_TRACE(name);
        // A cut closes the state, so from the second case on a new one is opened. If the cut took
        // the avatar away too, a main avatar has to be loaded and the fixture's handle renewed
        // before that.
        if (!state->isBuilt()) {
            if (!avatar) {
                ASSERT_EQ(Ask("AvatarManager", "LoadAndBuildMainAvatar")["resultCode"], 0);
                avatar = ECAvatarManager::mainAvatar();
            }
            state = Open();
            ASSERT_TRUE(state->isBuilt());
        }
        const AvatarAccessoryDataBase* before = Brow();
        Calls loaded;
        state->SetEyebrowParam(3, density, loaded.callback());
        // The load must still be under way here. Were the row loaded already, the answer would
        // have come at once and the cut would interrupt nothing.
        ASSERT_EQ(loaded.count, 0);
        cut();
        if (answers) {
            ASSERT_TRUE(FramesUntil([&] { return loaded.count == 1; }));
        }
        // Gives a second answer, or a brow put on too late, time to show itself before the checks.
        Frames(30);
        EXPECT_LE(loaded.count, 1);
        if (avatar) {
            EXPECT_EQ(Brow(), before);
            // Setters change nothing of the avatar that stays.
            state->SetBlendShapeParam(Slot::BiTou_C_10, Slot::Invalid, 1);
            EXPECT_EQ(FaceShape::GetSliderValue(table(), Slot::BiTou_C_10), 0);
        }

        // Readings are empty.
        EXPECT_EQ(state->GetBlendShapeParamVal(Slot::BiTou_C_10), 0);
        // Starts from -1, a value no screen size has, so the check below can tell that a closed
        // state leaves the output argument untouched as well as returning zero.
        Vec2 screen(-1);
        EXPECT_EQ(state->GetBlendShapeParamScreenPosition(Slot::BiTou_C_10, screen), Vec3(0));
        EXPECT_EQ(screen, Vec2(-1));
        EXPECT_TRUE(state->GetCurveLineWithBlendShapePointValues().empty());
    }
}

// No frame runs between the snapshots, so both the start and the end of a comparison must take
// effect within the call. While it lasts, the eyelid stays on the head at opacity 0, which is why
// Opacity() can still be read.
TEST_F(FaceShapeParamsTest, AWholeComparisonTakesEveryEditAwayAndItsEndPutsEachBackExactly) {
    EditEverything();
    const Look edited = Shown();

    state->StartCompareAll();
    const Look compared = Shown();
    EXPECT_FALSE(compared.head == edited.head);
    EXPECT_FALSE(compared.hair == edited.hair);
    EXPECT_FALSE(compared.materials == edited.materials);
    EXPECT_EQ(Opacity(), 0);
    state->EndCompareAll();
    ExpectSame(Shown(), edited);
}

// Leaving without EndCompareAll must put the edits back just as ending would: into the table, onto
// the drawn face, and into the head that the document keeps for the next build.
TEST_F(FaceShapeParamsTest, ClosingDuringAComparisonKeepsEveryEdit) {
    EditEverything();
    const Look edited = Shown();
    state->StartCompareAll();
    LeaveForHome();

    ExpectSame(Shown(), edited);
    EXPECT_FLOAT_EQ(FaceShape::GetSliderValue(table(), Slot::BiTou_C_10), 0.5f);
    EXPECT_EQ(table().GetByteParam(FaceShape::ParamKey_EyelidType), 2);
    ASSERT_TRUE(Rebuild());
    EXPECT_TRUE(HeadVertices() == edited.head) << "the document's cached head is the edited one";
}

TEST_F(FaceShapeParamsTest, TheJawLineReadsSixPointsAndTakesADeltaAtOnePoint) {
    Enter([&](auto done) { state->EnterCurveLineWithBlendShapeParamEditMode(Line::LeftJawProfile, done); });
    // Copied into a vector, as the getter hands out a view and not a container of its own. Both
    // calls have to view the same storage for the two iterators to belong together.
    const std::vector<float> distances(state->GetCurveLineWithBlendShapeDistances().begin(),
                                       state->GetCurveLineWithBlendShapeDistances().end());
    EXPECT_EQ(distances, (std::vector<float>{0, 0.2f, 0.4f, 0.6f, 0.8f, 1}));
    const std::span<const Vec3> values = state->GetCurveLineWithBlendShapePointValues();
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values.front(), Vec3(0));
    EXPECT_EQ(values.back(), Vec3(0));
    for (const Vec3& value : values)
        EXPECT_EQ(value.z, 0);

    const std::vector<Vec3> head = HeadVertices();
    state->SetCurveLineWithBlendShapePointDeltaVal(2, {0.5f, -0.25f, 1});
    // The line works in x and y only, so the z of 1 in the delta is dropped.
    EXPECT_EQ(state->GetCurveLineWithBlendShapePointValues()[2], Vec3(0.5f, -0.25f, 0));
    EXPECT_NE(HeadVertices(), head);
    // Clamped to the slider's range.
    state->SetCurveLineWithBlendShapePointDeltaVal(2, {0.75f, 0, 0});
    // Deltas add up: x stood at 0.5, and 0.5 + 0.75 = 1.25 is held at 1.
    EXPECT_EQ(state->GetCurveLineWithBlendShapePointValues()[2].x, 1);

    // Points outside the line change nothing.
    const std::vector<Vec3> edited = HeadVertices();
    // One below the first point, one past the last, and an index so large that multiplying it by
    // four would overflow 32 bits. A bounds check must look at the index itself, before any
    // arithmetic.
    for (const int point : {-1, 6, 1 << 30})
        state->SetCurveLineWithBlendShapePointDeltaVal(point, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(HeadVertices(), edited);
    state->ResetCurveLineWithBlendShape(0);
    EXPECT_EQ(state->GetCurveLineWithBlendShapePointValues()[2], Vec3(0));
}

TEST_F(FaceShapeParamsTest, AControlVertexOutsideTheSelectedRegionMovesNothing) {
    Vec2 screen;
    EXPECT_TRUE(state->GetControlVertexShapeParamValues().empty()) << "no region selected";
    EXPECT_TRUE(state->GetControlVeretexShapeParamScreenPosition(screen).empty());
    // With no region selected there is no vertex to move, so even index 0 must be ignored.
    state->MoveControlVertex(0, {0, 0.01f, 0}, 0.05f, 1);

    Enter([&](auto done) { state->EnterControlVertexShapeParamEditMode(Region::ChinSideProfile, done); });
    const std::size_t count = state->GetControlVertexShapeParamValues().size();
    ASSERT_GT(count, 0u);
    EXPECT_EQ(state->GetControlVeretexDistances().size(), count);
    EXPECT_EQ(state->GetControlVeretexShapeParamScreenPosition(screen).size(), count);
    const std::vector<Vec3> head = HeadVertices();
    // The valid indexes run from 0 to count - 1, so count is the first one outside.
    for (const int index : {-1, static_cast<int>(count), 1 << 30})
        state->MoveControlVertex(index, {0, 0.01f, 0}, 0.05f, 1);
    EXPECT_EQ(HeadVertices(), head);
    for (const Vec3& value : state->GetControlVertexShapeParamValues())
        EXPECT_EQ(value, Vec3(0));

    // The counterpart to the loop above: the same move on a vertex inside the region does change
    // the head, so the earlier calls did nothing because of their index and not because the move
    // was too small.
    state->MoveControlVertex(static_cast<int>(count / 2), {0, 0.01f, 0}, 0.05f, 1);
    EXPECT_NE(HeadVertices(), head);
    EXPECT_NE(state->GetControlVertexShapeParamValues()[count / 2], Vec3(0));
}

TEST_F(FaceShapeParamsTest, ARegionAboveTheNamedOnesKeepsTheSelectionOnlyWhenComingFromThePreview) {
    Enter([&](auto done) { state->EnterControlVertexShapeParamEditMode(Region::ChinSideProfile, done); });
    const std::size_t chin = state->GetControlVertexShapeParamValues().size();
    ASSERT_GT(chin, 0u);

    // The preview kind, set without the preview mode, which would clear the selection.
    state->SetCurEditrParamKind(MedicalBeautyState::ParamKind::ParamCameraType);
    // Region::Num names no region. What happens to the earlier selection depends on the kind of
    // edit that was current on entry: after the preview kind the chin stays selected, whereas the
    // second entry below comes from the region mode and clears it.
    Enter([&](auto done) { state->EnterControlVertexShapeParamEditMode(Region::Num, done); });
    EXPECT_EQ(state->GetControlVertexShapeParamValues().size(), chin) << "from the preview";

    Enter([&](auto done) { state->EnterControlVertexShapeParamEditMode(Region::Num, done); });
    EXPECT_TRUE(state->GetControlVertexShapeParamValues().empty()) << "from the region mode";
}

TEST_F(FaceShapeParamsTest, HandlesLieOnTheirFeaturesOfATurnedAvatar) {
    engine::Screen::Resize(240, 320);
    const Handle<Node> holder = avatar->holderTransform();
    // Multiplied from the left, so the 30 degrees turn about the parent's upright axis, on top of
    // whatever rotation the holder had. Handles computed as if the avatar still faced forward
    // would miss their features.
    holder->setLocalRotation(glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)) * holder->localRotation());
    Enter([&](auto done) { state->EnterBlendShapeParamEditMode(Slot::BiTou_C_10, done); });

    // The head as drawn, not as the state bakes it for the handles.
    const Handle<engine::Camera> camera = GetMainCamera();
    const engine::Bounds head = Piece("Head")->bounds();
    // Used as a pair of corners, not as position and size: width holds the right edge and height
    // the top edge. It starts inside out, so the first corner replaces all four values.
    engine::Rect face{1e9f, 1e9f, -1e9f, -1e9f};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 vertex =
            head.center + head.extents * Vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
        const Vec3 onScreen = camera->WorldToScreenPoint(vertex);
        face = {std::min(face.x, onScreen.x), std::min(face.y, onScreen.y), std::max(face.width, onScreen.x),
                std::max(face.height, onScreen.y)};
    }
    std::map<Slot, Vec3> handles;
    for (const Slot slot : {Slot::XiaBa_C_40, Slot::BiTou_C_10, Slot::ETou_C_10}) {
        Vec2 screen(0);
        handles[slot] = state->GetBlendShapeParamScreenPosition(slot, screen);
        // The output argument receives the size of the screen, not the position of the handle,
        // which is the return value. In that, x and y are pixels with y growing upwards, and z is
        // the depth in front of the camera.
        EXPECT_EQ(screen, Vec2(240, 320));
        const Vec3 at = handles[slot];
        EXPECT_TRUE(at.x > face.x && at.x < face.width && at.y > face.y && at.y < face.height) << int(slot);
        EXPECT_GT(at.z, camera->nearClipPlane());
    }
    EXPECT_LT(handles[Slot::XiaBa_C_40].y, handles[Slot::BiTou_C_10].y) << "the chin below the nose";
    EXPECT_LT(handles[Slot::BiTou_C_10].y, handles[Slot::ETou_C_10].y) << "the nose below the forehead";
    EXPECT_LT(handles[Slot::BiTou_C_10].z, handles[Slot::ETou_C_10].z) << "the nose tip nearest";

    Vec2 screen(0);
    const Vec3 hairline =
        state->GetHairLineParamScreenPosition(MedicalBeautyState::HairLineParam::HairLineBase, screen);
    EXPECT_GT(hairline.y, handles[Slot::BiTou_C_10].y);
    EXPECT_EQ(state->GetHairLineParamScreenPosition(MedicalBeautyState::HairLineParam::Num, screen), Vec3(0));
}

TEST_F(FaceShapeParamsTest, ReadingHandlesAndValuesAgainAllocatesNothing) {
    Enter([&](auto done) { state->EnterCurveLineWithBlendShapeParamEditMode(Line::LeftJawProfile, done); });
    // Selected by hand while the curve line mode is on, so that both the region getters and the
    // curve line getters have points to work through.
    state->setSelectedCVRegionName(Region::ChinSideProfile);
    Vec2 screen;
    float sum = 0;
    const auto read = [&] {
        for (int slot = 0; slot < static_cast<int>(Slot::Num); ++slot) {
            sum += state->GetBlendShapeParamVal(static_cast<Slot>(slot));
            sum += state->GetBlendShapeParamScreenPosition(static_cast<Slot>(slot), screen).x;
        }
        for (int param = 0; param < static_cast<int>(MedicalBeautyState::HairLineParam::Num); ++param) {
            const auto hairLine = static_cast<MedicalBeautyState::HairLineParam>(param);
            sum += state->GetHairLineParamVal(hairLine) + state->GetHairLineParamScreenPosition(hairLine, screen).x;
        }
        sum += static_cast<float>(state->GetControlVertexShapeParamValues().size() +
                                  state->GetControlVeretexShapeParamScreenPosition(screen).size() +
                                  state->GetControlVeretexDistances().size() +
                                  state->GetCurveLineWithBlendShapePointValues().size() +
                                  state->GetCurveLineWithBlendShapeScreenPosition(screen).size() +
                                  state->GetCurveLineWithBlendShapeDistances().size());
        sum += state->GetNormalizedViewDistance() + state->GetEyelidTypeParamVal();
    };
    // The first pass may allocate, for instance to fill buffers that are kept; only the second is
    // counted. The sum uses every result, and its check at the end shows that the getters returned
    // real values.
    read();
    const std::size_t before = test::Allocations::Count();
    read();
    EXPECT_EQ(test::Allocations::Count() - before, 0u);
    EXPECT_NE(sum, 0);
}

TEST_F(FaceShapeParamsTest, TheViewDistanceIsOneAtThePresetsPose) {
    Enter([&](auto done) { state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, done); });
    EXPECT_NEAR(state->GetNormalizedViewDistance(), 1, 1e-3f);
}

TEST_F(FaceShapeParamsTest, TheFaceRegionCameraStopsAtCloseAndStartsOnlyInTheRegionModes) {
    engine::Screen::Resize(240, 320);
    // How far a two-finger pinch moves the camera.
    const auto pinch = [&] {
        const Handle<Node> camera = GetMainCamera()->node();
        const Vec3 before = camera->position();
        for (int i = 0; i <= 10; ++i) {
            const auto phase = i == 0   ? engine::TouchPhase::Began
                               : i < 10 ? engine::TouchPhase::Moved
                                        : engine::TouchPhase::Ended;
            const float span = 40.0f + 15.0f * static_cast<float>(i);
            engine::Input::PushTouch(0, phase, {120 - span / 2, 160});
            engine::Input::PushTouch(1, phase, {120 + span / 2, 160});
            Frames(1);
        }
        Frames(2);
        return glm::distance(camera->position(), before);
    };
    Enter([&](auto done) { state->EnterHairLineParamEditMode(MedicalBeautyState::HairLineParam::HairLineTip, done); });
    state->setEnableScopedRegionCameraController(true);
    EXPECT_EQ(pinch(), 0) << "hairline";
    Enter([&](auto done) { state->EnterPreviewMode(done); });
    // Switched on again after each mode change, so that a still camera shows the mode refusing the
    // controller and not a switch that was lost on the way.
    state->setEnableScopedRegionCameraController(true);
    EXPECT_EQ(pinch(), 0) << "preview";

    Enter([&](auto done) { state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, done); });
    state->setEnableScopedRegionCameraController(true);
    EXPECT_GT(pinch(), 0.01f) << "chin";
    // Its gestures are gone with the state: a pinch no longer moves the camera.
    LeaveForHome();
    // Gives the camera time to settle after closing, as any movement left over would count as part
    // of the pinch.
    Frames(30);
    EXPECT_EQ(pinch(), 0) << "closed";
}

} // namespace
