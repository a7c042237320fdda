/*
 * Opens the face-shape editing state on the sample avatar and checks what a caller can observe:
 * slider values, head vertices, screen points, camera callbacks and the viewport. Each test gets
 * the state from Open(), and edits go into the parameter table of the avatar's document, which the
 * state shares. A changed slider reaches the head mesh through UpdateMesh() or through a
 * comparison, which rebuilds by itself. Camera steps answer through a Calls counter, so a test
 * runs frames until the count is reached. Tests that close the state or unload the avatar keep
 * their own pointer to the state and go on asking it.
 */
#include "tests/assembly/FaceShapeStateTest.h"

#include "avatar/animation/ECAnimationManager.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "host/SdkClient.h"
#include "shaping/AvatarFaceShape.h"
#include "states/AvatarViewport.h"
#include "states/MedicalBeautyState.h"
#include "states/SimpleStates.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "ui/WindowManager.h"

namespace {

TEST_F(FaceShapeStateTest, AnEditChangesTheDocumentAtOnceAndTheRebuildReshapesTheHead) {
    const auto state = Open();
    ASSERT_TRUE(state && state->isBuilt());
    // The state must edit the document's own table and not a copy. The other tests rely on this
    // when they write through table() and expect the state to see it.
    EXPECT_EQ(state->shapeParams().get(), &table());
    const std::vector<Vec3> before = HeadVertices();

    AModules::AvatarFaceShape::SetSliderValue(*state->shapeParams(), Slot::XiaBa_C_40, 1);
    // Read back before UpdateMesh(): the document changes with the slider, the mesh only with the
    // rebuild.
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::XiaBa_C_40), 1);
    state->UpdateMesh(false);

    const std::vector<Vec3> after = HeadVertices();
    // An edit moves vertices but keeps their number. Without this check a mesh of another size
    // would also pass as reshaped.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
}

TEST_F(FaceShapeStateTest, TheChinSliderReshapesTheChinInThePicture) {
    engine::Screen::Resize(240, 320);
    const auto state = Open();
    Calls arrived;
    state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, arrived.callback());
    // The camera has to arrive before the first shot, or the two pictures could differ by the view
    // alone.
    ASSERT_TRUE(FramesUntil([&] { return arrived.count == 1; }));
    const auto shot = [&](float value, const std::string& name) {
        AModules::AvatarFaceShape::SetSliderValue(table(), Slot::XiaBa_C_40, value);
        state->UpdateMesh(false);
        Frames(2);
        const test::Picture picture = test::ReadScreen();
        picture.Save(name);
        return picture.pixels;
    };
    const auto shorter = shot(-1, "face-shape-chin-short");
    const auto longer = shot(1, "face-shape-chin-long");
    EXPECT_NE(shorter, longer);
}

TEST_F(FaceShapeStateTest, AWholeComparisonShowsTheLoadedFaceAndPutsTheEditBackOnce) {
    const auto state = Open();
    AModules::AvatarFaceShape::SetSliderValue(table(), Slot::BiTou_C_10, 0.5f);
    state->UpdateMesh(true);
    const std::vector<Vec3> edited = HeadVertices();

    state->StartCompareAll();
    // The comparison resets the document's table itself, so the slider reads 0 while it lasts.
    EXPECT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::BiTou_C_10), 0);
    EXPECT_NE(HeadVertices(), edited);
    // A second start keeps the backup of the first, not the reset table.
    state->StartCompareAll();
    state->EndCompareAll();
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::BiTou_C_10), 0.5f);
    // Exact equality is meant: the same table values must give the same vertices, with no
    // UpdateMesh() call from the test.
    EXPECT_EQ(HeadVertices(), edited);

    // The end consumed the backup: a later end must not wipe what was edited since.
    AModules::AvatarFaceShape::SetSliderValue(table(), Slot::BiTou_C_10, -0.3f);
    // No comparison is running, so none of the three ends may restore anything. A backup kept by
    // mistake would bring 0.5 back in place of -0.3.
    state->EndCompareAll();
    state->EndCompareBlendShape();
    state->EndCompareCurveLineWithBlendShape();
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::BiTou_C_10), -0.3f);
}

TEST_F(FaceShapeStateTest, ComparisonsResetOnlyTheirPartAndIgnoreAnEmptyGroupOrABadIndex) {
    const auto state = Open();
    AModules::AvatarFaceShape::SetSliderValue(table(), Slot::BiTou_C_10, 0.5f);
    AModules::AvatarFaceShape::SetSliderValue(table(), Slot::JawProfile_L_X_10, 0.2f);

    state->StartCompareBlendShape({});
    // One index below the range and two beyond it, the last far enough out to show up any
    // unchecked array access.
    for (const int region : {-1, 2, 1 << 20})
        state->StartCompareControlVertexShape(region);
    for (const int line : {-1, 1})
        state->StartCompareCurveLineWithBlendShape(line);
    // None of them began a comparison, so an end keeps what was edited after them.
    AModules::AvatarFaceShape::SetSliderValue(table(), Slot::BiTou_C_10, 0.6f);
    state->EndCompareAll();
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::BiTou_C_10), 0.6f);
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::JawProfile_L_X_10), 0.2f);

    // The bad entry -1 is skipped without spoiling the group: the valid slot beside it is still
    // reset.
    const std::array group{-1, static_cast<int>(Slot::BiTou_C_10)};
    state->StartCompareBlendShape(group);
    EXPECT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::BiTou_C_10), 0);
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::JawProfile_L_X_10), 0.2f);
    state->EndCompareBlendShape();

    // Now the other way round: the jaw slider goes to 0 and the nose slot keeps its 0.6.
    state->StartCompareCurveLineWithBlendShape(0);
    EXPECT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::JawProfile_L_X_10), 0);
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::BiTou_C_10), 0.6f);
    state->EndCompareCurveLineWithBlendShape();
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::JawProfile_L_X_10), 0.2f);
}

TEST_F(FaceShapeStateTest, HandlesFollowTheAvatarWhenItIsTurnedAndMoved) {
    const auto state = Open();
    const Handle<engine::Camera> camera = GetMainCamera();
    constexpr std::array slots{Slot::XiaBa_C_40, Slot::BiTou_C_10, Slot::ETou_C_10};
    const auto handles = [&] {
        // The head is baked on each call, so the points read after the move belong to the new
        // stance and not to the old one.
        state->BakeHeadMeshVertPosition();
        std::vector<Vec3> onScreen;
        for (const Slot slot : slots) {
            Vec2 screen;
            // The returned vector is kept rather than the two-component output, because its z
            // holds the depth that Unproject() needs.
            onScreen.push_back(state->GetBlendShapeParamScreenPosition(slot, screen));
        }
        return onScreen;
    };
    const std::vector<Vec3> standing = handles();

    const Handle<Node> holder = avatar->holderTransform();
    // Taken before the holder moves, since the expected points turn about the old position.
    const Vec3 pivot = holder->position();
    const Quat turn = glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0));
    const Vec3 shift(0.5f, 0, -0.25f);
    // Multiplying from the left turns about the parent's Y axis. The expectation below applies
    // turn and shift in world space, which agrees as long as the parent is neither rotated nor
    // scaled.
    holder->setLocalRotation(turn * holder->localRotation());
    holder->setLocalPosition(holder->localPosition() + shift);

    const std::vector<Vec3> turned = handles();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Each standing point goes back to the world, turns about the pivot, shifts and is
        // projected again. A point 0.1 along Z from the pivot turns to about (0.05, 0, 0.087) and
        // ends at (0.55, 0, -0.163) from the old pivot.
        const Vec3 expected =
            camera->WorldToScreenPoint(pivot + shift + turn * (Unproject(*camera, standing[i]) - pivot));
        EXPECT_NEAR(glm::distance(turned[i], expected), 0, 0.1f) << int(slots[i]);
    }
}

TEST_F(FaceShapeStateTest, APresetIsRecordedOnlyWhenItsMoveStarted) {
    const auto state = Open();
    const Handle<CameraAnimationAdjuster> player = SceneCameraAdjuster();
    ASSERT_TRUE(player);
    Calls other;
    // Another transition occupies the camera first, so the state's own move is refused while it
    // runs.
    ASSERT_TRUE(player->PlayCameraSimpleTransition("Default2NoseFront", player->lastLookAtPosition(), false, false,
                                                   other.callback()));

    Calls refused;
    state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, refused.callback());
    // A refusal still answers, and within the call: no frame has run since.
    EXPECT_EQ(refused.count, 1);
    ASSERT_TRUE(FramesUntil([&] { return other.count == 1; }));

    Calls moved;
    state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, moved.callback());
    // Had the refused entry recorded its preset, this one would find it current and count 1 here,
    // as the last entry does.
    EXPECT_EQ(moved.count, 0) << "the refused move left no preset behind";
    ASSERT_TRUE(FramesUntil([&] { return moved.count == 1; }));

    // The preset is current now: the next entry answers at once.
    Calls again;
    state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, again.callback());
    EXPECT_EQ(again.count, 1);
}

TEST_F(FaceShapeStateTest, ClosingStoresTheEditedHeadAndACameraStepStillAnswersOnceAfterwards) {
    // A cached head from an earlier save, which a rebuild prefers to the table.
    const auto stale = MakeRef<ADE::MeshDiffDataEntity>();
    // The copy holds the head before the edit, so a rebuild that still used it would show the old
    // vertices.
    stale->CopyFrom(*document().headMeshData());
    document().setCachedHeadMeshData(stale);
    const auto state = Open();
    AModules::AvatarFaceShape::SetSliderValue(table(), Slot::XiaBa_C_40, -1);
    state->UpdateMesh(true);
    Calls step;
    state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, step.callback());
    state->setEnableScopedRegionCameraController(true);
    // The step must still be under way, otherwise the close would not interrupt anything.
    ASSERT_EQ(step.count, 0);
    const std::vector<Vec3> edited = HeadVertices();

    LeaveForHome();
    EXPECT_FALSE(state->isBuilt());
    ASSERT_TRUE(FramesUntil([&] { return step.count == 1; }));
    // Further frames give a second answer the time to show up.
    Frames(30);
    EXPECT_EQ(step.count, 1);

    // The close has to replace the cached head, because the rebuild below would otherwise take the
    // stale one.
    ASSERT_NE(document().cachedHeadMeshData().get(), stale.get());
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(HeadVertices(), edited);
}

TEST_F(FaceShapeStateTest, APoseRestoreThatEndsAfterTheCloseAnswersOnceAndMovesNoCamera) {
    const auto state = Open();
    Calls preview;
    state->EnterPreviewMode(preview.callback());
    // The preview is finished first, so that the next step has a pose to come back from.
    ASSERT_TRUE(FramesUntil([&] { return preview.count == 1; }));
    Calls step;
    state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, step.callback());
    const Handle<Node> camera = GetMainCamera()->node();
    // Read just before the close. The position is later compared exactly, so even a small move
    // after the close fails the test.
    const Vec3 closedAt = camera->position();
    LeaveForHome();
    ASSERT_TRUE(FramesUntil([&] { return step.count == 1; }));
    Frames(30);
    EXPECT_EQ(step.count, 1);
    EXPECT_EQ(camera->position(), closedAt);
}

TEST_F(FaceShapeStateTest, ADestroyedAvatarCountsAsNone) {
    const auto state = Open();
    state->SetBlendShapeParam(Slot::XiaBa_C_40, Slot::Invalid, 0.5f);
    // Shows that the write works while the avatar is there, so the 0 read later comes from its
    // absence.
    ASSERT_FLOAT_EQ(state->GetBlendShapeParamVal(Slot::XiaBa_C_40), 0.5f);
    Ask("AvatarManager", "UnloadOtherAvatar", {{"avatarId", ""}});
    ASSERT_FALSE(state->avatarEx());
    EXPECT_FALSE(state->isBuilt());
    // The commands read the brow and the skin's age from the table, which is the gone document's.
    EXPECT_FALSE(state->shapeParams());

    // Answered as by a state that has nothing to edit, not from the document of the avatar that is gone.
    state->SetBlendShapeParam(Slot::XiaBa_C_40, Slot::Invalid, 1);
    EXPECT_EQ(state->GetBlendShapeParamVal(Slot::XiaBa_C_40), 0);
    // Filled with -1 beforehand to show that the output is left untouched, whereas the returned
    // point is zero.
    Vec2 screen(-1);
    EXPECT_EQ(state->GetBlendShapeParamScreenPosition(Slot::XiaBa_C_40, screen), Vec3(0));
    EXPECT_EQ(screen, Vec2(-1));
    Calls entered;
    state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, entered.callback());
    EXPECT_EQ(entered.count, 1);

    // Nothing is left to compare here: these calls and the close only have to return without an
    // avatar.
    state->UpdateMesh(true);
    state->BakeHeadMeshVertPosition();
    state->StartCompareAll();
    state->EndCompareAll();
    LeaveForHome();
    EXPECT_FALSE(state->isBuilt());
}

TEST_F(FaceShapeStateTest, AHeadThatDoesNotFitTheGeneratedFaceLeavesTheStateUnbuilt) {
    auto shorter = MakeRef<ADE::MeshDiffDataEntity>();
    shorter->CopyFrom(*document().headMeshData());
    shorter->UpdateFromNative();
    ADE::MeshChannels channels{
        shorter->vertices().vector(), shorter->normals().vector(), shorter->tangents().vector(), {}};
    // One entry goes from each filled channel, so the channels still agree with each other and
    // only the match with the generated face is broken.
    channels.vertices.pop_back();
    channels.normals.pop_back();
    channels.tangents.pop_back();
    shorter->Assign(shorter->meshCode(), channels);
    // Set before Open(), because the state builds itself on opening.
    document().setHeadMeshData(shorter);

    const auto state = Open();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->isBuilt());
    Calls entered;
    state->EnterBlendShapeParamEditMode(Slot::XiaBa_C_40, entered.callback());
    EXPECT_EQ(entered.count, 1);
    AModules::AvatarFaceShape::SetSliderValue(table(), Slot::BiTou_C_10, 0.5f);
    // On a built state this would reset the slider to 0. Here no comparison starts and 0.5 stays.
    state->StartCompareAll();
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), Slot::BiTou_C_10), 0.5f);
}

TEST_F(FaceShapeStateTest, TheJawLineShowsTheViewportOnlyWhenTheHostAllowsItAndLeavingOrClosingHidesIt) {
    const auto state = Open();
    Calls entered;
    state->EnterCurveLineWithBlendShapeParamEditMode(MedicalBeautyState::CurveLineName::LeftJawProfile,
                                                     entered.callback());
    // The host's permission is still off, so the first entry shows no viewport.
    EXPECT_FALSE(SdkApp::AvatarViewport::shared());

    // Leaves the jaw line, so that the next call enters it anew with the permission on.
    state->EnterPreviewMode(entered.callback());
    SdkApp::SdkClient::caps().isShowAvatarViewport = true;
    state->EnterCurveLineWithBlendShapeParamEditMode(MedicalBeautyState::CurveLineName::LeftJawProfile,
                                                     entered.callback());
    EXPECT_TRUE(SdkApp::AvatarViewport::shared());
    state->EnterHairLineParamEditMode(MedicalBeautyState::HairLineParam::HairLineBase, entered.callback());
    // The viewport is checked one frame after leaving, which gives its removal time to take
    // effect.
    Frames(1);
    EXPECT_FALSE(SdkApp::AvatarViewport::shared());
    // Four steps share this counter: jaw line, preview, jaw line again and hairline.
    ASSERT_TRUE(FramesUntil([&] { return entered.count == 4; }));

    state->EnterCurveLineWithBlendShapeParamEditMode(MedicalBeautyState::CurveLineName::LeftJawProfile,
                                                     entered.callback());
    EXPECT_TRUE(SdkApp::AvatarViewport::shared());
    LeaveForHome();
    Frames(1);
    EXPECT_FALSE(SdkApp::AvatarViewport::shared());
    // The capabilities are shared by the whole process, so the flag goes back to off for later
    // tests.
    SdkApp::SdkClient::caps().isShowAvatarViewport = false;
}

TEST_F(FaceShapeStateTest, EyeSlotsHoldTheStandingPoseAndOtherSlotsLetItGo) {
    const auto state = Open();
    const auto& animations = *avatar->GetAnimationManager();
    // An empty callback is allowed, as nobody waits for this step.
    state->EnterBlendShapeParamEditMode(Slot::YanJiao_C_10, {});
    EXPECT_TRUE(animations.isPlayAndStopAtEnd());
    state->EnterBlendShapeParamEditMode(Slot::BiTou_C_10, {});
    // Checked without running a frame: entering the nose slot releases the held pose within the
    // call.
    EXPECT_FALSE(animations.isPlayAndStopAtEnd());
}

} // namespace
