/*
 * Turns material, garment and nail entities into runtime data and checks the engine objects that
 * come out, by handle, by texel or by drawn pixel. Built sends an entity through its file form,
 * builds from the copy and waits, so the parameterised cases cover reading, building and both ways
 * of waiting at once. The nail cases look at an asynchronous build before it has ended. Handles
 * taken from runtime data must turn null once that data is cleared, which is why the cases keep
 * some of them past the clear.
 */
#include "content/assets/EBAMaterialArraySetuper.h"
#include "document/TextureFamily.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "tests/entities/EntitySamples.h"
#include "tests/support/GraphicsTest.h"

namespace test {
namespace {

using namespace ADE;
using State = AvatarAccessoryDataBase::State;

/// Runs each test with a synchronous and with an asynchronous build.
struct MaterialBuildTest : GraphicsTest, testing::WithParamInterface<bool> {
    // Builds from a reloaded copy of the entity, so a value that is lost in the file form fails
    // the caller's checks as well.
    template <class Data, class Entity>
    RuntimeRef<Data> Built(const Ref<Entity>& entity) {
        RuntimeRef<Data> data = MakeRef<Data>(Reloaded(entity));
        const ResultBoxPtr box = NewResultBox();
        // An empty action asks for a synchronous build, which has ended when the call returns.
        // Nothing would then set the flag, so it starts out true.
        bool done = !GetParam();
        data->AsyncBuildRuntimeData(
            box, done ? Action() : [&done] { done = true; });
        EXPECT_TRUE(FramesUntil([&] { return done; }));
        EXPECT_EQ(data->state(), State::FullyReady);
        EXPECT_FALSE(box->hasError());
        return data;
    }
};
INSTANTIATE_TEST_SUITE_P(Async, MaterialBuildTest, testing::Bool());

using MaterialDataTest = GraphicsTest;

// Reads one texel and scales it from 0..1 to 0..255. The rounding removes the float error, so
// colors can be compared exactly.
Color32 ColorOf(const Handle<engine::Texture>& texture) {
    return glm::round(ReadPixels(texture).at(0, 0) * 255.0f);
}

TEST_P(MaterialBuildTest, ValuesAndTexturesReachTheMaterialUntilItIsCleared) {
    const auto entity = MaterialOf("felt");
    entity->shaderName = "No/Such";
    entity->colorParams = {{"_Color", {0.1f, 0.2f, 0.3f, 0.4f}}};
    // OFF is listed twice; the later entry, 0, decides.
    entity->keywordParams = {{"ON", 1}, {"OFF", 1}, {"OFF", 0}};
    entity->AddTexture("_First", TextureOf({kRed}));
    entity->AddTexture("_Absent", nullptr);
    entity->AddTexture("_Last", TextureOf({kBlue}));
    // After the reversal the pairs no longer stand in the order in which the textures were added.
    // A build that went by list position instead of the stored index would swap red and blue.
    std::ranges::reverse(entity->textureParams);
    // An index that points at no texture must neither stop the build nor leave an error in the
    // box; Built checks both.
    entity->textureParams.emplace_back("_Stray", -3);

    auto data = Built<MaterialData>(entity);
    const auto material = data->runtimeMaterial();
    EXPECT_TRUE(Logged("No/Such not found."));
    EXPECT_EQ(material->shader()->name(), "Corvanta/DefaultShader");
    EXPECT_EQ(material->GetColor("_Color"), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(material->IsKeywordEnabled("ON") && !material->IsKeywordEnabled("OFF"));
    const auto first = material->GetTexture("_First");
    EXPECT_EQ(ColorOf(first), kRed);
    EXPECT_EQ(ColorOf(material->GetTexture("_Last")), kBlue);
    EXPECT_FALSE(material->GetTexture("_Absent"));

    // This drops the only runtime reference. The material and its texture must go with it,
    // although handles to both are still held here.
    data = nullptr;
    EXPECT_FALSE(material);
    EXPECT_FALSE(first);
}

// The group has a shared table and one member with a table of its own, each with its texture in
// first place. Only the member that sets useSharedTextureTable may get the green one.
TEST_P(MaterialBuildTest, OwnTextureDoesNotReplaceTheSharedOneOfTheSameIndex) {
    const auto sharing = MaterialOf("sharing"), own = MaterialOf("own");
    // Entry 1 is empty and entry 3 repeats entry 0, so positions must be kept and the repeated
    // material must end up with the same texture.
    const auto group = GroupOf({sharing, nullptr, own, sharing, MakeRef<MaterialDataEntity>()});
    sharing->useSharedTextureTable = true;
    sharing->textureParams = {{"_MainTex", group->AddSharedTexture(TextureOf({kGreen}))}};
    own->AddTexture("_MainTex", TextureOf({kRed}));

    const auto data = Built<MaterialArrayData>(group);
    const auto textureOf = [&](int index) { return data->Item(index)->runtimeMaterial()->GetTexture("_MainTex"); };
    EXPECT_EQ(ColorOf(textureOf(0)), kGreen);
    EXPECT_EQ(ColorOf(textureOf(2)), kRed);
    EXPECT_EQ(textureOf(3), textureOf(0));
    // An entity with nothing set gives no instance, yet it does not fail the group.
    EXPECT_FALSE(data->Item(4)->CreateInstance());
}

TEST_P(MaterialBuildTest, GarmentFromAFileIsDrawnSkinnedAndTextured) {
    const auto cloth = MaterialOf("cloth");
    // The four texels lie side by side: red covers the left half of the quad and blue the right
    // half.
    cloth->AddTexture("_MainTex", TextureOf({kRed, kRed, kBlue, kBlue}));
    const auto entity = MakeRef<AvatarClothesDataEntity>();
    entity->setMeshData(MeshOf());
    entity->setSkeletonData(QuadSkeleton());
    entity->setMaterialArrayData(GroupOf({cloth}));
    entity->setLightingData(MakeRef<AvatarLightingDataEntity>());
    entity->lightingData()->setAoTextureData(TextureOf({kGreen}));
    const auto garment = Built<AvatarClothesData>(entity);
    EXPECT_EQ(ColorOf(garment->lightingData()->nativeTextureFamily()->GetNativeTexture(0)), kGreen);

    BoneMap bones;
    const auto holder = Node::Create("Holder");
    // Fills the bone map, which SetToEngineMesh needs on the next lines to bind the mesh to these
    // nodes.
    garment->dataEntity()->skeletonData()->CreateTransformSkeleton(holder, nullptr, bones);
    const auto renderer = holder->AddComponent<engine::SkinnedMeshRenderer>();
    garment->meshData()->SetToEngineMesh(renderer, bones);
    renderer->setSharedMaterial(garment->materialData()->Item(0)->runtimeMaterial());
    // Unlit, so that the pixels are the texture's.
    renderer->sharedMaterial()->setShader(engine::Shader::FromSource(R"(@shader "Unlit"
VARYING vec2 v_Uv;
@vertex
void main() { v_Uv = a_Uv0; gl_Position = u_ViewProjection * u_Model * vec4(a_Position, 1.0); }
@fragment
uniform sampler2D _MainTex;
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_Uv); }
)"));
    // Shears the upper edge one unit to the right.
    bones.at(engine::NameHash("Tip"))->setLocalPosition({1, 1, 0});

    // The picture spans x from 0 to 2 and y from -0.5 to 1.5.
    const auto camera = Node::Create("Camera")->AddComponent<engine::Camera>();
    // One unit in front of the quad, a 90 degree view reaches tan(45°) = 1 unit to each side of
    // the center (1, 0.5).
    camera->node()->setPosition({1, 0.5f, -1});
    camera->setFieldOfView(90);
    camera->setClearFlags(engine::CameraClearFlags::SolidColor);
    camera->setBackgroundColor({0, 0, 0, 1});
    Frame();
    const Picture picture = ReadScreen();
    picture.Save("garment");
    // Converts scene units to pixels at 32 per unit, moving y up by 0.5 since the picture begins
    // at -0.5. The point (0.35, 0.1) becomes pixel (11, 19). With the shear, the texture is read
    // at u = x - y: (0.85, 0.1) gives 0.75, blue, (1.15, 0.9) gives 0.25, red, and (0.35, 0.9)
    // falls left of the quad on the background.
    const auto at = [&](float x, float y) { return picture.at(int(x * 32), int((y + 0.5f) * 32)); };
    EXPECT_TRUE(Near(at(0.35f, 0.1f), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(at(0.85f, 0.1f), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(at(0.35f, 0.9f), {0, 0, 0, 1}));
    EXPECT_TRUE(Near(at(1.15f, 0.9f), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(at(1.65f, 0.9f), {0, 0, 1, 1}));
}

// Returns the nail unbuilt. Its base material has a texture, so an asynchronous build is still
// under way when the call returns.
Ref<AvatarNailData> TexturedNail() {
    const auto entity = MakeRef<AvatarNailDataEntity>();
    entity->setBaseMaterialData(MaterialOf("nail"));
    entity->baseMaterialData()->AddTexture("_MainTex", TextureOf({kRed}));
    return MakeRef<AvatarNailData>(entity);
}

TEST_F(MaterialDataTest, NailCopiesItsMaterialOnlyOnceTheTexturesAreIn) {
    const RuntimeRef<AvatarNailData> nail = TexturedNail();
    nail->AsyncBuildRuntimeData(NewResultBox(), [] {});
    // No copy may exist yet: one made now would lack the texture that is still loading.
    EXPECT_FALSE(nail->baseMaterial());
    ASSERT_TRUE(FramesUntil([&] { return nail->state() == State::FullyReady; }));
    const auto copy = nail->baseMaterial();
    EXPECT_NE(copy, nail->materialData()->runtimeMaterial());
    EXPECT_EQ(ColorOf(copy->GetTexture("_MainTex")), kRed);
    nail->ClearRuntimeData();
    EXPECT_FALSE(copy);
}

// Giving up the last runtime reference during a build clears it, and a clear answers the waiting
// callback, here exactly once.
TEST_F(MaterialDataTest, BuildThatEveryoneLeftCleansUpAfterItself) {
    RuntimeRef<AvatarNailData> nail = TexturedNail();
    int calls = 0;
    nail->AsyncBuildRuntimeData(NewResultBox(), [&] { ++calls; });
    const auto material = nail->materialData()->runtimeMaterial();
    // Watches the memory without keeping it alive. It is polled over several frames because a load
    // under way may still hold the data.
    const std::weak_ptr<MaterialData> memory = nail->materialData().shared();
    nail = nullptr;
    EXPECT_TRUE(FramesUntil([&] { return memory.expired(); }));
    EXPECT_FALSE(material);
    EXPECT_EQ(calls, 1);
}

TEST_F(MaterialDataTest, SetuperFillsTheRenderersSlotsAndReportsABadFile) {
    const auto renderer = Show(MakeQuad(), nullptr);
    // Three filled slots against a group of two: slot 0 must be emptied by the null entry, and
    // slot 2 because the group does not reach it.
    renderer->setSharedMaterials(std::vector(3, MakeMaterial("Corvanta/DefaultShader")));
    const auto setuper = renderer->node()->AddComponent<EBAMaterialArraySetuper>();
    setuper->mRenderer = renderer;
    setuper->setTextAsset(engine::Create<engine::TextAsset>(FileOf(GroupOf({nullptr, MaterialOf("felt")}))));
    ASSERT_TRUE(setuper->doSetup());
    const auto slots = renderer->sharedMaterials();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_TRUE(!slots[0] && !slots[2]);
    EXPECT_EQ(slots[1]->name(), "felt");

    setuper->setTextAsset(engine::Create<engine::TextAsset>(Bytes{1, 2, 3}));
    EXPECT_FALSE(setuper->doSetup());
    // The vector still has the handles of the first setup; the failed one has destroyed the
    // material behind them.
    EXPECT_FALSE(slots[1]);
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("MemoryError"));
}

} // namespace
} // namespace test
