/*
 * Checks how strand hair is timed, updated, sorted by type, drawn and shadowed, by driving the
 * real manager, hair objects and transmittance computer. Many tests give the hair parts that write
 * each request into a list of strings kept in the fixture, so one expected list fixes which parts
 * were reached, in what order and at which render stage. The fixture turns the strand switch on
 * and registers hair under one root; tests that read buckets or draw the scene first run a frame,
 * which updates the objects. One test draws real strands and reads pixels back, and the
 * transmittance tests also read the global shader values.
 */
#include "avatar/BoneHashNameHelper.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimEffectiveTransmittanceComputer.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/HairSimObject.h"
#include "avatar/strand/HairSimObjectPart.h"
#include "avatar/strand/HairSimObjectPartMesh.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "engine/base/Error.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "render/CustomLight.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/PlatformRenderDriver.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/StrandParts.h"

#include <gmock/gmock.h>

#include <typeindex>

namespace {

using namespace HairSim;
using engine::Camera;
using engine::Handle;
using engine::Mat4;
using engine::Node;
using engine::Vec3;
using engine::Vec4;
using testing::ElementsAre;
using Stage = HairSimManager::RenderStage;

TEST(StrandPhysicalTimeTest, TheStepIsTheMeanOfTheLastHundredClampedFrames) {
    HairSimPhysicalTime first;
    // With a single record the mean is that record, so the returned step shows the clamp directly:
    // 0.5 goes in and 0.1 comes out. The stored record is the clamped value too, not the raw frame
    // time.
    EXPECT_FLOAT_EQ(first.Record(0.5f), 0.1f) << "a long first frame counts as 0.1 s";
    EXPECT_THAT(first.records(), ElementsAre(0.1f));

    HairSimPhysicalTime steady;
    for (int i = 0; i < 100; ++i)
        steady.Record(1.0f / 60);
    // The window is full after the loop, so this record pushes one of the 1/60 values out. The
    // mean is (99/60 + 0.05) / 100 = 1.70 / 100 = 0.017; a plain mean over 101 records would come
    // out slightly different.
    EXPECT_NEAR(steady.Record(0.05f), (99.0f / 60 + 0.05f) / 100, 1e-6f);
    EXPECT_EQ(steady.records().size(), 100u);
    // The records are kept in storage order, not by age: once a hundred are held, new ones
    // overwrite from index 0 upwards. Code that reads the list must not take the last element for
    // the newest.
    EXPECT_FLOAT_EQ(steady.records()[0], 0.05f) << "the oldest record is replaced";
    steady.Record(0.02f);
    EXPECT_FLOAT_EQ(steady.records()[1], 0.02f) << "then the next oldest";
}

/// Records what its hair object asks of it, with the manager's stage at the time.
class RecordingPart final : public HairSimObjectPart {
public:
    // The part keeps a reference to the caller's list, which therefore has to outlive it. The
    // asset is set straight into the base class without the usual initialisation, and it must not
    // be null, since its name starts each recorded entry. A fade of 0 makes a part that is enabled
    // but not drawn.
    RecordingPart(std::shared_ptr<HairSimPartAsset> asset, std::vector<std::string>& calls, float fade = 1)
        : m_calls(calls) {
        m_part_asset = std::move(asset);
        _FadeAlpha = fade;
    }

    void reSimulationObject() override { Record("reSimulation"); }
    void renderPartMesh() override { Record("mesh"); }
    // The step number becomes part of the entry, so the two strand layers can be told apart as
    // "strand0" and "strand1".
    void renderPartStrand(int step) override { Record("strand" + std::to_string(step)); }
    void renderPartShadowMapStrand(const Handle<engine::Material>&) override { Record("shadowMap"); }
    void renderPartScreenShadowStrand(const Handle<engine::Material>&) override { Record("screenShadow"); }
    void renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>&) override { Record("depth"); }
    void renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>&) override {
        Record("opticalDepth");
    }
    void onCameraRenderNotify(const CameraRenderNotice&) override { Record("notice"); }
    // The call is recorded before the exception is thrown, so a failing update still leaves its
    // entry. That lets a test tell a part that was tried and failed from one that was skipped.
    void updatePart(float, const std::vector<std::shared_ptr<HairSimCollisionMesh>>&, bool) override {
        Record("update");
        if (damaged)
            throw engine::OutOfRangeError("The bone names of a hair mesh: index 1 of 1");
    }

    /// Its file's lists do not fit together, which its update finds.
    bool damaged = false;

private:
    // Builds entries such as "h:strand0@5": the asset's name, the request, and the stage number if
    // the manager is in a stage. Outside a stage the suffix is left out, as in "h:mesh". The
    // manager is looked up through existing(), whose result may be empty, and that case counts as
    // no stage.
    void Record(const std::string& call) {
        const Handle<HairSimManager> manager = HairSimManager::existing();
        const Stage stage = manager ? manager->renderStage() : Stage::None;
        m_calls.push_back(m_part_asset->m_name + ":" + call +
                          (stage == Stage::None ? "" : "@" + std::to_string(static_cast<int>(stage))));
    }

    std::vector<std::string>& m_calls;
};

// The defaults describe a part that every request reaches, so a test names just the flag it wants
// to differ.
std::shared_ptr<HairSimPartAsset> PartAsset(const std::string& name, bool enabled = true, bool cast = true,
                                            bool receive = true) {
    auto asset = std::make_shared<HairSimPartAsset>();
    asset->m_name = name;
    asset->m_enabled = enabled;
    asset->m_renderConfig.castShadow = cast;
    asset->m_renderConfig.receiveShadow = receive;
    return asset;
}

class StrandManagerTest : public test::GraphicsTest {
protected:
    // The manager's strand switch is set here because with it off the scene camera draws the
    // hair's meshes but no strands. Tests of that case clear it themselves.
    StrandManagerTest() {
        BoneHashNameHelper::Init();
        manager = HairSimManager::instance();
        manager->m_strand_opened = true;
        root = Node::Create("Root");
    }

    /// A hair object of this type, registered, with one identity bind pose and no parts.
    Handle<HairSimObject> AddHair(HairSimType type, const std::string& name = "Hair",
                                  std::shared_ptr<HairSimCollisionAsset> collision = nullptr) {
        auto entity = MakeRef<ADE::AvatarStrandHairDataEntity>();
        entity->m_type = type;
        // One identity matrix gives the object exactly one skinning matrix, and with nothing from
        // the bind pose mixed in, that matrix can be compared directly with the node's own.
        entity->m_bone_bind_matrix_inverses = {Mat4(1)};
        const Handle<HairSimObject> object = Node::Create(name, root)->AddComponent<HairSimObject>();
        // A failed setup is reported with EXPECT because the ASSERT macros return without a value
        // and so cannot be used in a function that returns one.
        EXPECT_TRUE(object->initializeObject(MakeRef<AvatarStrandHairData>(entity), std::move(collision)));
        return object;
    }

    /// Whether the last frame updated the object: its skinning matrix then follows its node.
    static bool Updated(const HairSimObject& object) {
        // The comparison tells something only once the node has been moved. At the origin the
        // node's matrix is the identity, which skinning data that no frame has touched might hold
        // as well, so the tests set a position such as (1, 2, 3) first.
        return object.data()->m_BoneSkinningMatrix_RawDatas.at(0) == object.node()->localToWorldMatrix();
    }

    Handle<HairSimManager> manager;
    Handle<Node> root;
    std::vector<std::string> calls;
};

TEST_F(StrandManagerTest, ObjectsAreSortedByTypeAndAnUnknownTypeEntersNoBucket) {
    const Handle<HairSimObject> hair = AddHair(HairSimType::HST_Hair);
    const Handle<HairSimObject> fine = AddHair(HairSimType::HST_Fine);
    const Handle<HairSimObject> fur = AddHair(HairSimType::HST_Fur);
    // 7 and -1 lie on either side of the known types, so a bucket lookup that checks just the
    // upper bound would be caught by the negative one. Both objects are still registered, which is
    // why five are counted below.
    const Handle<HairSimObject> damaged = AddHair(static_cast<HairSimType>(7));
    const Handle<HairSimObject> negative = AddHair(static_cast<HairSimType>(-1));
    // Adding an object that is already registered reports success and leaves the list as it was;
    // the count stays at 5, not 6.
    EXPECT_TRUE(manager->AddObject(hair)) << "registered again";
    EXPECT_EQ(manager->HairSimObjects().size(), 5u) << "each once";
    for (const Handle<HairSimObject>& object : {hair, fine, fur, damaged, negative})
        object->node()->setLocalPosition({1, 2, 3});

    Frame();
    EXPECT_THAT(manager->validObjects(HairSimType::HST_Hair), ElementsAre(hair));
    EXPECT_THAT(manager->validObjects(HairSimType::HST_Fine), ElementsAre(fine));
    EXPECT_THAT(manager->validObjects(HairSimType::HST_Fur), ElementsAre(fur));
    for (const Handle<HairSimObject>& object : {hair, fine, fur, damaged, negative})
        EXPECT_TRUE(Updated(*object)) << object->node()->name() << " is updated, bucketed or not";

    // Removal takes effect at once, with no frame in between: the fine bucket is empty straight
    // away. The first object removed is in no bucket, so removal has to cope with that too, and 5
    // - 2 leaves 3.
    manager->RemoveObject(damaged);
    manager->RemoveObject(fine);
    EXPECT_TRUE(manager->validObjects(HairSimType::HST_Fine).empty());
    EXPECT_THAT(manager->validObjects(HairSimType::HST_Hair), ElementsAre(hair));
    EXPECT_EQ(manager->HairSimObjects().size(), 3u);
}

TEST_F(StrandManagerTest, AnInactiveObjectIsNeitherUpdatedNorSortedNorNotified) {
    const Handle<HairSimObject> hair = AddHair(HairSimType::HST_Hair);
    hair->m_parts.push_back(std::make_shared<RecordingPart>(PartAsset("a"), calls));
    hair->setEnabled(false);
    hair->node()->setLocalPosition({1, 2, 3});
    Frame();
    // The notice is sent by hand. The exact list at the end of the test, one update and one
    // notice, shows that the frame supplies the update and this direct call the notice.
    manager->OnCustomLightCameraRenderNotify({});
    EXPECT_FALSE(Updated(*hair));
    EXPECT_TRUE(manager->validObjects(HairSimType::HST_Hair).empty());
    EXPECT_TRUE(calls.empty());

    hair->setEnabled(true);
    Frame();
    manager->OnCustomLightCameraRenderNotify({});
    EXPECT_TRUE(Updated(*hair));
    EXPECT_THAT(calls, ElementsAre("a:update", "a:notice"));
}

TEST_F(StrandManagerTest, AMeshOrPartWhoseFileDoesNotFitIsTakenOutAloneAndTheRestGoOn) {
    // Of three collision meshes, the first has bounds that make no grid and the second a bone without its bind pose.
    auto collision = std::make_shared<HairSimCollisionAsset>();
    HairSimPartCollisionAsset noGrid = test::CubeCollision(0.1f), unmatched = test::CubeCollision(0.1f);
    // The two faulty meshes are found at different times. Zero cells along x is noticed while the
    // object is set up, which takes the count from 3 to 2; the mesh with two bone hashes gets
    // through setup and is dropped in the first frame, which takes it from 2 to 1.
    noGrid.m_num_cells_in_x_axis = 0;
    unmatched.m_useful_bone_index_to_name_hash_mapping = {7, 8};
    collision->m_part_assets = {noGrid, unmatched, test::CubeCollision(0.1f)};
    const Handle<HairSimObject> hair = AddHair(HairSimType::HST_Hair, "Hair", collision);
    EXPECT_EQ(hair->collisionMeshes().size(), 2u) << "the hair is set up without the mesh that makes no grid";
    EXPECT_THAT(manager->HairSimObjects(), ElementsAre(hair));
    auto damaged = std::make_shared<RecordingPart>(PartAsset("damaged"), calls);
    damaged->damaged = true;
    // The failing part stands first, so an entry from "sound" proves that the exception did not
    // end the loop over the parts. In the same way the second hair object is registered after this
    // one, to prove that the loop over the objects goes on.
    hair->m_parts = {damaged, std::make_shared<RecordingPart>(PartAsset("sound"), calls)};
    const Handle<HairSimObject> after = AddHair(HairSimType::HST_Hair, "After");
    after->node()->setLocalPosition({1, 2, 3});

    Frame();
    EXPECT_THAT(calls, ElementsAre("damaged:update", "sound:update"));
    EXPECT_EQ(hair->collisionMeshes().size(), 1u) << "the mesh whose lists do not match is taken out";
    EXPECT_FALSE(damaged->isPartEnabled());
    EXPECT_TRUE(Updated(*after)) << "the hair objects after it are updated";
    calls.clear();
    // The second frame shows that the removal lasts: the failed part was disabled, so its update
    // is not tried again, and the sound mesh and part stay.
    Frame();
    EXPECT_THAT(calls, ElementsAre("sound:update"));
    EXPECT_EQ(hair->collisionMeshes().size(), 1u);
}

TEST_F(StrandManagerTest, RequestsReachThePartsThatTheSwitchesAndFlagsLetThrough) {
    const Handle<HairSimObject> hair = AddHair(HairSimType::HST_Hair);
    // Each part after the first differs from it in one property, so a name missing from an
    // expected list points to the very flag that stopped the request.
    hair->m_parts = {std::make_shared<RecordingPart>(PartAsset("on"), calls),
                     std::make_shared<RecordingPart>(PartAsset("off", false), calls),
                     std::make_shared<RecordingPart>(PartAsset("faded"), calls, 0),
                     std::make_shared<RecordingPart>(PartAsset("noCast", true, false, true), calls),
                     std::make_shared<RecordingPart>(PartAsset("noReceive", true, true, false), calls)};
    // Clears the list, makes the request and returns a copy of what was recorded, so the result
    // does not change when the next request clears the list again.
    const auto asked = [&](const std::function<void()>& request) {
        calls.clear();
        request();
        return calls;
    };
    // Camera notices are held back from the disabled part alone. The fully faded part still gets
    // them, though the drawing requests below pass it by.
    EXPECT_THAT(asked([&] { hair->onCameraRenderNotify({}); }),
                ElementsAre("on:notice", "faded:notice", "noCast:notice", "noReceive:notice"));
    EXPECT_THAT(asked([&] { hair->renderStrand(1); }),
                ElementsAre("on:strand1", "noCast:strand1", "noReceive:strand1"));
    // The shadow map follows the cast flag, while the screen shadow and the transmittance depth
    // follow the receive flag. That is why "noCast" is missing here and "noReceive" from the next
    // two lists.
    EXPECT_THAT(asked([&] { hair->renderShadowMapStrand({}); }), ElementsAre("on:shadowMap", "noReceive:shadowMap"));
    EXPECT_THAT(asked([&] { hair->renderScreenShadowStrand({}); }),
                ElementsAre("on:screenShadow", "noCast:screenShadow"));
    EXPECT_THAT(asked([&] { hair->renderEffectiveTransmittanceDepthMapStrand({}); }),
                ElementsAre("on:depth", "noCast:depth"));

    // These switches belong to the whole object and are checked on top of the parts' own flags:
    // the parts are unchanged, yet none of the five requests gets through.
    hair->m_do_render_shadow = false;
    hair->m_do_render_effective_transmittance = false;
    hair->m_do_render_object = false;
    EXPECT_TRUE(asked([&] {
                    hair->renderShadowMapStrand({});
                    hair->renderScreenShadowStrand({});
                    hair->renderEffectiveTransmittanceOpticalDepthMapStrand({});
                    hair->renderMesh();
                    hair->renderStrand(0);
                }).empty());
    hair->m_do_update = false;
    EXPECT_TRUE(asked([&] { hair->updateObject(0.01f); }).empty());
}

TEST_F(StrandManagerTest, TheSceneCameraDrawsMeshesThenBothStrandLayersAndTheResolve) {
    const Handle<HairSimObject> hair = AddHair(HairSimType::HST_Hair);
    hair->m_parts.push_back(std::make_shared<RecordingPart>(PartAsset("h"), calls));
    const Handle<HairSimObject> fine = AddHair(HairSimType::HST_Fine);
    fine->m_parts.push_back(std::make_shared<RecordingPart>(PartAsset("f"), calls));
    const Handle<HairSimObject> fur = AddHair(HairSimType::HST_Fur);
    fur->m_parts.push_back(std::make_shared<RecordingPart>(PartAsset("u"), calls));
    const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::getInstance();
    const Owned<engine::RenderTexture> target =
        engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{.width = 32, .height = 16, .depthBits = 24});
    driver->peekMainCamera()->setTargetTexture(target.get());

    // The frame updates and sorts the three hair objects before anything is drawn; its entries are
    // then cleared, so that the list holds just what the explicit render causes.
    Frame();
    calls.clear();
    driver->peekMainCamera()->Render();
    // The hair type gets its mesh outside any stage, then strand step 0 in stage 5 and step 1 in
    // stage 6. The fine type gets a single strand step, in stage 8, and no mesh request.
    EXPECT_THAT(calls, ElementsAre("h:mesh", "h:strand0@5", "h:strand1@6", "f:strand0@8")) << "fur is never drawn";
    Handle<engine::RenderTexture> ct0, ct1, depth, background;
    manager->peekRTs(ct0, ct1, depth, background);
    // An ASSERT, because the handles are dereferenced right after it and an empty one would bring
    // the test down.
    ASSERT_TRUE(ct0 && ct1 && depth && background);
    EXPECT_EQ(ct0->width(), 32);
    EXPECT_EQ(depth->height(), 16);

    const Owned<engine::RenderTexture> larger =
        engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{.width = 64, .height = 16, .depthBits = 24});
    // The width doubles while the strand switch is off, so the first render at the new size draws
    // no strands. The layers are checked after the switch is on again and a second render has run:
    // they are now 64 wide, while the background stays at the 32 of its first use.
    driver->peekMainCamera()->setTargetTexture(larger.get());
    manager->m_strand_opened = false;
    calls.clear();
    driver->peekMainCamera()->Render();
    EXPECT_THAT(calls, ElementsAre("h:mesh")) << "with the switch off only meshes";
    manager->m_strand_opened = true;
    driver->peekMainCamera()->Render();
    manager->peekRTs(ct0, ct1, depth, background);
    EXPECT_EQ(ct0->width(), 64) << "the strand layers follow the scene's size";
    EXPECT_EQ(background->width(), 32) << "the fine background keeps its first";
}

TEST_F(StrandManagerTest, StrandsAreLaidOverTheSceneImageWhereTheyHang) {
    // Three strands 0.5 apart hang 1.6 down from y = 0.8 in front of an orthographic view two units high on 64
    // pixels, so that x = 0 falls on pixel 32.
    const Handle<HairSimObject> hair = AddHair(HairSimType::HST_Hair);
    // Eight points make seven segments, so a segment length of 1.6 / 7 gives a strand 1.6 long,
    // from y = 0.8 down to -0.8. The roots lie at x = -0.5, 0 and 0.5, which are pixels 16, 32 and
    // 48.
    const auto asset = test::MakeStrandPart(
        3, 8, 0, 1.6f / 7, [](int g) { return Vec3(-0.5f + 0.5f * g, 0.8f, 0); }, [](int) { return Vec3(0); });
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i + 1 < 8; ++i) {
            // Each point has two vertices, so point i of strand s starts at 2 * (s * 8 + i). For s
            // = 1, i = 0 that is 16, and the quad is the triangles 16, 17, 18 and 18, 17, 19. The
            // loop stops at the seventh quad because an eighth would join the strand's tip to the
            // next strand's root.
            const int b = 2 * (s * 8 + i);
            asset->m_triangleIndices.insert(asset->m_triangleIndices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
        }
    }
    asset->m_renderConfig.expandPixels = 3;
    // One unit covers 32 pixels, so this radius is 1.5 pixels: wide enough for the pixel beside a
    // strand's centre to be covered, narrow enough to leave the gaps between strands free.
    asset->m_renderConfig.fiberRadius = 1.5f / 32;
    const Handle<engine::Material> color = test::MakeMaterial("HairSim/StrandColor");
    color->SetColor("_MainColor", engine::Color(0.2f, 0.9f, 0.2f, 1));
    asset->m_renderConfig.colorMaterial = color;
    auto part = std::make_shared<HairSimObjectPartHairStrand>();
    part->initializeObjectPart(hair->data(), asset, hair->randomWind());
    hair->m_parts.push_back(part);
    manager->_ResolveColorMat = test::MakeMaterial("HairSim/StrandResolve");

    const Handle<Camera> camera = PlatformRenderDriver::getInstance()->peekMainCamera();
    const Owned<engine::RenderTexture> target =
        engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{.width = 64, .height = 64, .depthBits = 24});
    camera->setTargetTexture(target.get());
    camera->setClearFlags(engine::CameraClearFlags::SolidColor);
    camera->setBackgroundColor(engine::Color(1, 0, 0, 1));
    camera->setOrthographic(true);
    // The orthographic size is half the view's height, so 1 gives the two units that the pixel
    // positions in this test are worked out from.
    camera->setOrthographicSize(1);
    camera->node()->setPosition({0, 0, -3});

    Frame();
    const test::Picture shown = test::ReadPixels(target.get());
    shown.Save("strands-over-scene");
    const engine::Color background(1, 0, 0, 1);
    // Pixel 24 is x = (24 - 32) / 32 = -0.25, midway between the strands at -0.5 and 0. In the
    // next check, row 62 is y = 30 / 32, about 0.94, which is above the roots at 0.8.
    EXPECT_EQ(shown.at(24, 32), background) << "between the strands";
    EXPECT_EQ(shown.at(32, 62), background) << "above the roots";
    // Unlit, the strands are dark over the red.
    for (const int x : {16, 32, 48})
        EXPECT_LT(shown.at(x - 1, 40).r, 0.5f) << "the strand at pixel " << x;

    manager->m_strand_opened = false;
    Frame();
    // Column 31 was dark a moment ago, being the pixel sampled for the middle strand. Finding the
    // plain background there shows that the strands are gone from the image and that no earlier
    // layer is laid over it.
    EXPECT_EQ(test::ReadPixels(target.get()).at(31, 40), background) << "with the strand switch off";
    part->uninitializeObjectPart();
}

TEST_F(StrandManagerTest, AManagerThatGoesTakesItsOwnHookAndLeavesTheOthers) {
    // A second manager does not replace the first as the one that existing() returns, but it does
    // listen to cameras on its own.
    const Handle<HairSimManager> second = Node::Create("Other")->AddComponent<HairSimManager>();
    EXPECT_EQ(HairSimManager::existing(), manager);
    const Handle<Camera> camera = Node::Create("Camera")->AddComponent<Camera>();
    // The camera is disabled so that it renders just when the test calls Render().
    camera->setEnabled(false);
    const Owned<engine::RenderTexture> target =
        engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{.width = 8, .height = 4});
    camera->setTargetTexture(target.get());
    const Owned<engine::Material> material =
        engine::Create<engine::Material>(engine::Shader::Find("Corvanta/DefaultShader"));
    // Reads back the target size that a manager took from the last camera it heard: width, height
    // and their reciprocals. For the 8 by 4 target these are 8, 4, 1/8 and 1/4.
    const auto winSize = [&](const HairSimManager& hairs) {
        hairs.SetMaterialParams(*material);
        return material->GetVector("g_WinSize");
    };

    engine::DestroyImmediate(manager);
    camera->Render();
    EXPECT_EQ(winSize(*second), Vec4(8, 4, 0.125f, 0.25f)) << "the other one still hears cameras";
    // The surviving manager is not promoted: existing() stays empty once the first is gone,
    // although the second still works.
    EXPECT_FALSE(HairSimManager::existing());
    engine::DestroyImmediate(second);
    // With both managers destroyed, a hook left behind would be called on a dead object during
    // this render.
    EXPECT_NO_THROW(camera->Render());
}

TEST_F(StrandManagerTest, AnObjectDestroyedAfterTheManagerMakesNoNewOne) {
    const Handle<HairSimObject> hair = AddHair(HairSimType::HST_Hair);
    hair->m_parts.push_back(std::make_shared<RecordingPart>(PartAsset("h"), calls));
    // The data is held separately so that it can still be inspected after the hair object is
    // destroyed.
    const auto data = hair->data();
    // The order matters: the manager goes first, so the hair object has to leave without one. If
    // its teardown asked for the manager in a way that creates it on demand, a new node would
    // appear in the scene, which the search by name below would find.
    engine::DestroyImmediate(manager->node());
    engine::DestroyImmediate(hair->node());
    EXPECT_FALSE(HairSimManager::existing());
    EXPECT_FALSE(Node::FindInScene("__HairSimManager__"));
    EXPECT_FALSE(data->m_asset) << "the hair is let go all the same";
}

TEST(StrandObjectPartsTest, TheHairTypeAndThePartKindChooseThePartObject) {
    using Kind = EHairSimHairType;
    // Stands for "no part was made", since a null pointer has no type to compare; void cannot be
    // the type of a real part.
    const auto none = std::type_index(typeid(void));
    for (const auto& [type, kind, expected] : std::vector<std::tuple<HairSimType, Kind, std::type_index>>{
             {HairSimType::HST_Hair, Kind::EHSHT_Strand, typeid(HairSimObjectPartHairStrand)},
             {HairSimType::HST_Hair, Kind::EHSHT_StrandWithMesh, typeid(HairSimObjectPartHairSWM)},
             {HairSimType::HST_Hair, Kind::EHSHT_StrandMesh, typeid(HairSimObjectPartHairStrandMesh)},
             {HairSimType::HST_Hair, Kind::EHSHT_SkinnedMesh, typeid(HairSimObjectPartHairSkinnedMesh)},
             {HairSimType::HST_Hair, Kind::EHSHT_StrandStatic, typeid(HairSimObjectPartHairStrandStatic)},
             {HairSimType::HST_Hair, static_cast<Kind>(7), none},
             {HairSimType::HST_Fine, Kind::EHSHT_SkinnedMesh, typeid(HairSimObjectPartFine)},
             {HairSimType::HST_Fur, Kind::EHSHT_StrandStatic, typeid(HairSimObjectPartFur)},
             {static_cast<HairSimType>(3), Kind::EHSHT_Strand, none},
         }) {
        const std::shared_ptr<HairSimObjectPart> part = CreateObjectPart(type, kind, {});
        const HairSimObjectPart* made = part.get();
        // typeid on a dereferenced pointer to a polymorphic class gives the type of the actual
        // object, but throws on null, so the pointer is tested first. The fine and fur rows use
        // kinds for which the hair type has classes of its own, and still expect the fine and fur
        // classes.
        EXPECT_EQ(made ? std::type_index(typeid(*made)) : none, expected)
            << static_cast<int>(type) << " " << static_cast<int>(kind);
    }
}

// The transmittance computer

TEST(StrandTransmittanceSizesTest, ResolutionsGiveTheirWidthsAndTablePasses) {
    using Computer = HairSimEffectiveTransmittanceComputer;
    // The number of passes is the base-2 logarithm of the width, rounded up: 128 = 2^7 gives 7 and
    // 2048 = 2^11 gives 11. The two largest resolutions are capped at 2048, so they share its 11
    // passes.
    for (const auto& [resolution, width, passes] :
         std::vector<std::tuple<EEffectiveTransmittanceMapResolution, int, int>>{{EETMR_128_128, 128, 7},
                                                                                 {EETMR_1024_1024, 1024, 10},
                                                                                 {EETMR_2048_2048, 2048, 11},
                                                                                 {EETMR_4096_4096, 2048, 11},
                                                                                 {EETMR_8192_8192, 2048, 11}}) {
        EXPECT_EQ(Computer::MapWidth(resolution), width) << resolution;
        EXPECT_EQ(Computer::TablePasses(width), passes) << resolution;
    }
    // An unknown resolution yields no width at all instead of a default; the choice of a fallback
    // size is left to the caller.
    EXPECT_FALSE(Computer::MapWidth(static_cast<EEffectiveTransmittanceMapResolution>(9)));
    EXPECT_EQ(Computer::TablePasses(16), 4);
    // 2^6 = 64 is less than 100 and 2^7 = 128 is not, hence 7.
    EXPECT_EQ(Computer::TablePasses(100), 7) << "a width that is no power of two takes the next";
}

class StrandTransmittanceTest : public StrandManagerTest {
protected:
    // Returns a computer that has already been through one frame. That frame also updates hair
    // added beforehand, so a test that draws hair through the computer has to add the hair first.
    Handle<HairSimEffectiveTransmittanceComputer> AddComputer(bool withCamera) {
        const Handle<Node> node = Node::Create("Transmittance");
        if (withCamera)
            node->AddComponent<Camera>();
        const auto computer = node->AddComponent<HairSimEffectiveTransmittanceComputer>();
        Frame();
        return computer;
    }

    // The values shaders read when there is no transmittance map: a default texture with a size of
    // 1, a layer interval of 0.1 and an identity view-projection. The shader globals are shared
    // state, so they show what was published last, whichever computer did it.
    void ExpectNeutral() const {
        const engine::ShaderState& globals = engine::Shader::globals();
        EXPECT_EQ(globals.GetTexture("_CustomEffectiveTransmittanceDepthMap"),
                  Handle<engine::Texture>(CustomLightDefaultTextureProvider::takeRFloatOne()));
        EXPECT_EQ(globals.GetInt("_CustomEffectiveTransmittanceDepthMapSize"), 1);
        EXPECT_FLOAT_EQ(globals.GetFloat("_CustomEffectiveTransmittanceLayerInterval"), 0.1f);
        EXPECT_EQ(globals.GetMatrix("_CustomEffectiveTransmittanceDepthMapVP"), Mat4(1));
    }

    DRRenderParams Params() const { return DRRenderParams(PlatformRenderDriver::getInstance()->peekMainCamera()); }

    Handle<CustomLight> light = Node::Create("Light")->AddComponent<CustomLightDirectional>();
};

TEST_F(StrandTransmittanceTest, ResolutionTooLargeGivesMapsOf2048) {
    const auto computer = AddComputer(true);
    computer->m_resolution = EETMR_8192_8192;
    // The light has to be given before the update: the update makes the maps from the chosen
    // resolution, and without a light it releases them instead.
    computer->updateComputer(light);
    computer->DROneOffUpdate(Params());
    ASSERT_TRUE(computer->depthTexture());
    EXPECT_EQ(computer->depthTexture()->width(), 2048);
    EXPECT_EQ(computer->opticalDepthTexture(2)->height(), 2048);
    // The buffer has one element per texel of the map, so its length grows with the square of the
    // width.
    EXPECT_EQ(computer->opticalDepthBuffer(0)->count(), 2048 * 2048);
    EXPECT_EQ(HairSimEffectiveTransmittanceComputer::TablePasses(computer->depthTexture()->width()), 11);

    const Handle<engine::RenderTexture> first = computer->depthTexture();
    computer->m_resolution = EETMR_4096_4096;
    computer->DROneOffUpdate(Params());
    // The handle turns empty when its texture is destroyed. Both settings give 2048, so what
    // triggers the new maps is the changed setting, not a changed width, and handles kept from
    // before must be fetched again.
    EXPECT_FALSE(first) << "made again although the width stays";
}

TEST_F(StrandTransmittanceTest, ABadResolutionDrawsSixteenSquareMapsAndPublishesThem) {
    const auto computer = AddComputer(true);
    // 12 is not a known resolution. The update logs it and goes on with maps 16 wide, which take 4
    // table passes since 2^4 = 16.
    computer->m_resolution = static_cast<EEffectiveTransmittanceMapResolution>(12);
    computer->updateComputer(light);
    computer->DROneOffUpdate(Params());
    EXPECT_TRUE(Logged("resolution is bad"));
    computer->DROneOffRender(Params());
    EXPECT_EQ(computer->lastTablePasses(), 4);
    const engine::ShaderState& globals = engine::Shader::globals();
    EXPECT_EQ(globals.GetTexture("_CustomEffectiveTransmittanceDepthMap"),
              Handle<engine::Texture>(computer->depthTexture()));
    EXPECT_EQ(globals.GetInt("_CustomEffectiveTransmittanceDepthMapSize"), 16);
    // The shader names count from 1 and the accessor from 0, so buffer 3 in the shader is index 2
    // here.
    EXPECT_EQ(globals.GetBuffer("_CustomEffectiveTransmittanceOpticalDepthBuffer3"), computer->opticalDepthBuffer(2));

    // Gone, it stays in the driver's table, and what it published reads as unbound.
    engine::DestroyImmediate(computer->node());
    EXPECT_FALSE(globals.GetTexture("_CustomEffectiveTransmittanceDepthMap"));
    EXPECT_FALSE(globals.GetBuffer("_CustomEffectiveTransmittanceOpticalDepthBuffer1"));
    EXPECT_NO_THROW(Frames(2));
}

TEST_F(StrandTransmittanceTest, WithoutALightOrACameraItPublishesNeutralValues) {
    const auto lit = AddComputer(true);
    lit->m_resolution = EETMR_128_128;
    lit->updateComputer(light);
    lit->DROneOffUpdate(Params());
    // Taking the light away from a computer that already has maps tests the release, not just the
    // empty start. The update that follows is what frees the maps and publishes the neutral
    // values.
    lit->updateComputer(nullptr);
    lit->DROneOffUpdate(Params());
    EXPECT_FALSE(lit->depthTexture()) << "losing the light releases everything at once";
    EXPECT_FALSE(lit->DRRenderEnabled());
    ExpectNeutral();
    engine::DestroyImmediate(lit->node());

    const auto blind = AddComputer(false);
    blind->updateComputer(light);
    EXPECT_FALSE(blind->DRRenderEnabled()) << "no camera of its own";
    blind->DROneOffUpdate(Params());
    ExpectNeutral();
}

TEST_F(StrandTransmittanceTest, ItsTwoRendersDrawTheHairBucketWithTheirStages) {
    const Handle<HairSimObject> hair = AddHair(HairSimType::HST_Hair);
    hair->m_parts.push_back(std::make_shared<RecordingPart>(PartAsset("h"), calls));
    const Handle<HairSimObject> fine = AddHair(HairSimType::HST_Fine);
    fine->m_parts.push_back(std::make_shared<RecordingPart>(PartAsset("f"), calls));
    const auto computer = AddComputer(true);
    computer->m_resolution = EETMR_128_128;
    computer->updateComputer(light);
    computer->DROneOffUpdate(Params());
    calls.clear();
    computer->DROneOffRender(Params());
    // Each render asks the hair bucket once, the depth in stage 3 before the optical depth in
    // stage 4. The fine object's part is registered as well, and its absence from the list shows
    // that its bucket is not drawn.
    EXPECT_THAT(calls, ElementsAre("h:depth@3", "h:opticalDepth@4"));
    // The manager keeps the type of its latest notification, so this value also confirms that the
    // optical depth render came last.
    EXPECT_EQ(manager->notifyRecognizer().m_type, EHSNTAfterRenderEffectiveTransmittanceOpticalDepthMap);

    calls.clear();
    // This one object switch stops both the depth and the optical depth requests, although the
    // computer itself still renders.
    hair->m_do_render_effective_transmittance = false;
    computer->DROneOffRender(Params());
    EXPECT_TRUE(calls.empty());
}

} // namespace
