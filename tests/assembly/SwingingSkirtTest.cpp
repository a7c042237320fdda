#include "avatar/animation/ECAnimationManager.h"
#include "document/AvatarData.h"
#include "document/TextureFamily.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Screen.h"
#include "states/HairState.h"
#include "states/SkinState.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "tests/document/DocumentTest.h"
#include "wardrobe/AvatarCloth.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/RuntimeClothesItem.h"

namespace {

using testing::ElementsAre;
using Layer = ClothesSuitClothLayerIndex;
using RuntimeItemPtr = AvatarClothesSuitInstance::RuntimeItemPtr;

/// The sample's main avatar, in jeans, a top and trainers, dressed from the hair panel as the host does.
class SwingingSkirtTest : public ShownAvatarTest {
protected:
    AvatarClothesSuitInstance& suit() const { return *document().clothesSuitInstance(); }

    /// The garments that mask the body now, by their own masks of it.
    std::vector<Ref<ADE::TextureDataEntity>> WornCovers() const {
        std::vector<Ref<ADE::TextureDataEntity>> covers;
        std::vector<RuntimeItemPtr> worn(suit().clothLayerRuntimeItems.begin(), suit().clothLayerRuntimeItems.end());
        worn.push_back(suit().shoeRuntimeItem);
        for (const RuntimeItemPtr& item : worn) {
            if (item && item->clothesData() && item->clothesData()->skinOverlayMask() != 0)
                covers.push_back(item->clothesData()->dataEntity()->bodyMaskTextureData());
        }
        return covers;
    }

    int TakeOn(SdkApp::HairState& panel, const std::string& product) {
        std::vector<int> results;
        panel.TakeOn(product, product, [&results](int result) { results.push_back(result); });
        EXPECT_TRUE(FramesUntil([&] { return !results.empty(); }));
        Frames(2);
        return results.empty() ? 1 : results.front();
    }

    /// Puts the swing skirt on from the hair panel, which stays open, and gives its cloth once it is deformed by it.
    Handle<AModules::AvatarCloth> WearSwingSkirt(SdkApp::HairState& panel) {
        panel.Enter({});
        EXPECT_EQ(TakeOn(panel, "skirt-swing"), 0);
        const Handle<AModules::AvatarCloth> cloth = avatar->holderTransform()->GetComponent<AModules::AvatarCloth>();
        return cloth && cloth->initialized() ? cloth : nullptr;
    }

    /// The vertices of the skirt's lowest ring.
    static std::vector<std::size_t> Hem(const AModules::AvatarCloth& cloth) {
        const std::vector<Vec3>& rest = cloth.ClothMeshFilter()->vertices();
        const float lowest = std::ranges::min(rest, {}, [](const Vec3& p) { return p.y; }).y;
        std::vector<std::size_t> hem;
        for (std::size_t v = 0; v < rest.size(); ++v) {
            if (rest[v].y < lowest + 0.005f)
                hem.push_back(v);
        }
        return hem;
    }

    /// Where the cloth's vertex textures put a vertex, in the avatar's holder.
    static Vec3 Drawn(const test::Picture& texels, std::size_t vertex) {
        return {texels.pixels[4 * vertex].r, texels.pixels[4 * vertex + 1].r, texels.pixels[4 * vertex + 2].r};
    }

    /// Where each point of a coarse grid over the body's layout is hidden: 1 hidden, 0 shown, -1 where the garments'
    /// masks change within a texel of it, which filtering blurs.
    std::vector<int> HiddenByGarments(const std::vector<Ref<ADE::TextureDataEntity>>& covers) const {
        std::vector<test::Picture> pictures;
        for (const Ref<ADE::TextureDataEntity>& cover : covers)
            pictures.push_back(test::ReadPixels(m_decoded->LoadNativeTexture(0, cover)));
        std::vector<int> hidden;
        for (const Vec2 uv : Grid()) {
            int state = 0;
            for (const test::Picture& picture : pictures) {
                const Vec2 texel = uv * Vec2(picture.width, picture.height);
                bool anyHidden = false, anyShown = false;
                for (const Vec2 step : {Vec2(-1, -1), Vec2(1, -1), Vec2(-1, 1), Vec2(1, 1), Vec2(0)}) {
                    const Vec2 at = glm::clamp(texel + step, Vec2(0), Vec2(picture.width - 1, picture.height - 1));
                    (picture.at(static_cast<int>(at.x), static_cast<int>(at.y)).r < 0.5f ? anyHidden : anyShown) = true;
                }
                if (anyHidden && anyShown)
                    state = -1;
                else if (anyHidden && state == 0)
                    state = 1;
            }
            hidden.push_back(state);
        }
        return hidden;
    }

    /// The same grid over the body's mask: 1 where it hides the skin.
    std::vector<int> HiddenByBodyMask() const {
        const test::Picture mask = test::ReadPixels(suit().bodySkinMaskTex());
        std::vector<int> hidden;
        for (const Vec2 uv : Grid()) {
            const float alpha = mask.at(static_cast<int>(uv.x * mask.width), static_cast<int>(uv.y * mask.height)).a;
            hidden.push_back(alpha < 0.1f ? 1 : alpha > 0.9f ? 0 : -1);
        }
        return hidden;
    }

    static engine::Color SampleAt(const test::Picture& picture, Vec2 uv) {
        return picture.at(static_cast<int>(uv.x * picture.width), static_cast<int>(uv.y * picture.height));
    }

    static std::vector<Vec2> Grid() {
        constexpr int kSteps = 64;
        std::vector<Vec2> points;
        for (int y = 0; y < kSteps; ++y)
            for (int x = 0; x < kSteps; ++x)
                points.emplace_back((Vec2(x, y) + 0.5f) / static_cast<float>(kSteps));
        return points;
    }

    /// How many grid points the body's mask gets wrong, of those where the garments' masks are clear.
    int Mismatches(const std::vector<int>& expected, const std::vector<int>& actual) const {
        int wrong = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            wrong += expected[i] != -1 && actual[i] != expected[i];
        return wrong;
    }

private:
    Ref<AModules::TextureFamily> m_decoded = MakeRef<AModules::TextureFamily>();
};

} // namespace

// The skin is edited first, as in a session of the cosmetics panels: the body texture then carries the alpha of the
// mask shown at the time.
TEST_F(SwingingSkirtTest, TheBodyIsMaskedByWhatItWearsAfterEachTakeOn) {
    const auto skin = std::make_shared<SdkApp::SkinState>();
    std::vector<int> shown;
    skin->Enter([&shown](int result) { shown.push_back(result); });
    ASSERT_THAT(shown, ElementsAre(0));
    skin->SetSkinParam(0.8f, 0.3f);
    skin->Exit();

    const Ref<ADE::TextureDataEntity> jeans =
        suit().clothLayerRuntimeItems[Layer::Pants]->clothesData()->dataEntity()->bodyMaskTextureData();
    const std::vector<int> dressed = HiddenByGarments(WornCovers());
    ASSERT_EQ(Mismatches(dressed, HiddenByBodyMask()), 0);

    const auto panel = std::make_shared<SdkApp::HairState>();
    panel->Enter({});
    // Hair masks nothing: the mask stays, and is not stored again.
    const Handle<engine::Texture> mask = suit().bodySkinMaskTex();
    suit().dataEntity()->bodySkinMaskTexHelperData.dirty = false;
    ASSERT_EQ(TakeOn(*panel, "hair-bob"), 0);
    EXPECT_EQ(suit().bodySkinMaskTex(), mask);
    EXPECT_FALSE(suit().dataEntity()->bodySkinMaskTexHelperData.dirty);

    ASSERT_EQ(TakeOn(*panel, "skirt-swing"), 0);
    ASSERT_EQ(suit().dataEntity()->clothLayers[Layer::Pants]->id, "skirt-swing");
    const std::vector<int> skirted = HiddenByGarments(WornCovers());
    const std::vector<int> underJeans = HiddenByGarments({jeans});
    int uncovered = 0;
    for (std::size_t i = 0; i < skirted.size(); ++i)
        uncovered += underJeans[i] == 1 && skirted[i] == 0;
    ASSERT_GT(uncovered, 200) << "The skirt should leave much of what the jeans covered bare.";
    EXPECT_EQ(Mismatches(skirted, HiddenByBodyMask()), 0);
    EXPECT_TRUE(suit().dataEntity()->bodySkinMaskTexHelperData.dirty);
    panel->Exit();
}

// The rebuild after a hair take-on shows the body through the mask it kept, drawn before the skin was edited.
TEST_F(SwingingSkirtTest, TheSkinEditStaysOnAfterAHairTakeOn) {
    const auto bareSkin = [&](const test::Picture& shown) {
        const test::Picture mask = test::ReadPixels(suit().bodySkinMaskTex());
        std::vector<Vec3> colours;
        for (const Vec2 uv : Grid()) {
            const engine::Color m = mask.at(static_cast<int>(uv.x * mask.width), static_cast<int>(uv.y * mask.height));
            const engine::Color c =
                shown.at(static_cast<int>(uv.x * shown.width), static_cast<int>(uv.y * shown.height));
            if (m.a > 0.9f)
                colours.emplace_back(c.r, c.g, c.b);
        }
        return colours;
    };
    const std::vector<Vec3> before = bareSkin(test::ReadPixels(avatar->GetMaterialBodyTexture()));
    ASSERT_GT(before.size(), 300u) << "The grid should meet the neck, the arms and the hands.";

    const auto skin = std::make_shared<SdkApp::SkinState>();
    skin->Enter({});
    skin->SetSkinParam(0.8f, 0.3f);
    skin->Exit();
    const std::vector<Vec3> edited = bareSkin(test::ReadPixels(avatar->GetMaterialBodyTexture()));

    const auto panel = std::make_shared<SdkApp::HairState>();
    panel->Enter({});
    ASSERT_EQ(TakeOn(*panel, "hair-bob"), 0);
    const std::vector<Vec3> kept = bareSkin(test::ReadPixels(avatar->GetMaterialBodyTexture()));
    panel->Exit();

    ASSERT_EQ(edited.size(), before.size());
    ASSERT_EQ(kept.size(), before.size());
    int lightened = 0, lost = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A whitening of 0.3 lifts bare skin by several steps of eight bits; two steps allow for rounding.
        const Vec3 lift = edited[i] - before[i];
        const Vec3 change = glm::abs(kept[i] - edited[i]);
        lightened += std::min({lift.r, lift.g, lift.b}) > 3.0f / 255;
        lost += std::max({change.r, change.g, change.b}) > 2.0f / 255;
    }
    EXPECT_GT(lightened, static_cast<int>(before.size()) / 2);
    EXPECT_EQ(lost, 0) << "Bare skin went back to its colour before the edit.";
}

// A hair panel that was left keeps its edit, so a garment can go on while the skin panel's editor lives. The mask that
// the take-on draws anew is the one the next edit follows.
TEST_F(SwingingSkirtTest, ASkinEditAfterAGarmentTakeOnKeepsTheNewMasksAlphaAndGivesItTheEdit) {
    const auto skin = std::make_shared<SdkApp::SkinState>();
    skin->Enter({});
    skin->SetSkinParam(0.5f, 0.1f);
    const auto panel = std::make_shared<SdkApp::HairState>();
    panel->Enter({});
    const Handle<engine::Texture> oldMask = suit().bodySkinMaskTex();
    ASSERT_EQ(TakeOn(*panel, "skirt-swing"), 0);
    panel->Exit();
    ASSERT_NE(suit().bodySkinMaskTex(), oldMask);

    const test::Picture before = test::ReadPixels(suit().bodySkinMaskTex());
    skin->SetSkinParam(0.8f, 0.3f);
    const test::Picture body = test::ReadPixels(avatar->GetMaterialBodyTexture());
    const test::Picture mask = test::ReadPixels(suit().bodySkinMaskTex());
    skin->Exit();

    int bare = 0, hidden = 0, alphaLost = 0, lightened = 0, unlike = 0;
    for (const Vec2 uv : Grid()) {
        const engine::Color b = SampleAt(body, uv), m = SampleAt(mask, uv), old = SampleAt(before, uv);
        alphaLost += std::abs(b.a - m.a) > 2.0f / 255;
        hidden += m.a < 0.1f;
        if (m.a < 0.9f)
            continue;
        ++bare;
        lightened += std::min({m.r - old.r, m.g - old.g, m.b - old.b}) > 3.0f / 255;
        unlike += std::max({std::abs(m.r - b.r), std::abs(m.g - b.g), std::abs(m.b - b.b)}) > 2.0f / 255;
    }
    ASSERT_GT(hidden, 300) << "The skirt and the top should hide much of the body.";
    EXPECT_EQ(alphaLost, 0) << "The body target should hide what the new mask hides.";
    EXPECT_GT(lightened, bare / 2) << "The new mask should carry the edit.";
    EXPECT_EQ(unlike, 0);
}

// Targets of the editor's own die at the next rebuild, which then shows the stored face: the body's mask, which that
// rebuild shows again, must not keep an edit that the face has lost.
TEST_F(SwingingSkirtTest, ASkinEditIntoTargetsOfTheEditorsOwnLeavesTheBodyMaskAlone) {
    document().LoadNativeTexture(AvatarData::TextureIndex::HeadCurrentTex, test::Plain({0.5f, 0.4f, 0.3f, 1}));
    const test::Picture before = test::ReadPixels(suit().bodySkinMaskTex());
    const auto skin = std::make_shared<SdkApp::SkinState>();
    skin->Enter({});
    skin->SetSkinParam(0.8f, 0.3f);
    ASSERT_NE(avatar->GetMaterialBodyTexture(), document().GetTexture(AvatarData::TextureIndex::BodyCurrentTex));
    const test::Picture body = test::ReadPixels(avatar->GetMaterialBodyTexture());
    skin->Exit();

    EXPECT_EQ(test::ReadPixels(suit().bodySkinMaskTex()).pixels, before.pixels);
    int alphaLost = 0;
    for (const Vec2 uv : Grid())
        alphaLost += std::abs(SampleAt(body, uv).a - SampleAt(before, uv).a) > 2.0f / 255;
    EXPECT_EQ(alphaLost, 0) << "The body target still takes the mask's alpha.";
}

// For looking at, with CORVANTA_TEST_PICTURES set: the skirt from the front, the side and the back, a second apart.
TEST_F(SwingingSkirtTest, TheSkirtSwingsSeenFromEverySide) {
    const auto panel = std::make_shared<SdkApp::HairState>();
    const Handle<AModules::AvatarCloth> cloth = WearSwingSkirt(*panel);
    ASSERT_TRUE(cloth);
    engine::Screen::Resize(360, 640);
    const auto hem = [&cloth, ring = Hem(*cloth)] {
        const test::Picture texels = test::ReadPixels(cloth->vertexComputeBuffers()[0]);
        Vec3 sum(0);
        for (const std::size_t v : ring)
            sum += Drawn(texels, v);
        return sum / static_cast<float>(ring.size());
    };
    std::vector<Vec3> hems;
    for (const int second : {1, 2}) {
        Frames(30, 1.0f / 30);
        hems.push_back(hem());
        for (const auto& [turn, side] : {std::pair(0.0f, "front"), {90.0f, "side"}, {180.0f, "back"}}) {
            avatar->node()->setLocalEulerAngles(Vec3(0, turn, 0));
            Frame(0);
            test::ReadScreen().Save("skirt-" + std::string(side) + "-" + std::to_string(second));
        }
        avatar->node()->setLocalEulerAngles(Vec3(0));
    }
    EXPECT_GT(glm::distance(hems[0], hems[1]), 1e-3f) << "The hem stood still.";
    panel->Exit();
}

// The skirt hangs free from the waist, and the air holds its hem back: it trails where skinning would carry it, in the
// slow sway of standing as much as when the weight shifts onto the other leg, and after a shift swings past and back.
TEST_F(SwingingSkirtTest, TheHemTrailsTheBodyAsItSwaysAndShiftsItsWeight) {
    const auto panel = std::make_shared<SdkApp::HairState>();
    const Handle<AModules::AvatarCloth> cloth = WearSwingSkirt(*panel);
    ASSERT_TRUE(cloth);
    engine::Screen::Resize(90, 160);
    ADE::MeshDataEntity& mesh = *cloth->clothesData()->dataEntity()->meshData();
    const std::vector<Vec3>& rest = cloth->ClothMeshFilter()->vertices();
    const std::vector<std::size_t> hem = Hem(*cloth);
    ASSERT_GT(hem.size(), 20u);
    const auto weights = mesh.boneWeights();
    const auto names = mesh.boneNames();
    const auto bindPoses = mesh.bindPoses();
    const BoneMap& bones = avatar->allBoneMap();
    // The centre of the hem as drawn, and where skinning would put it, in the avatar's holder.
    const auto hemCentres = [&] {
        const test::Picture texels = test::ReadPixels(cloth->vertexComputeBuffers()[0]);
        const Mat4 toHolder = avatar->holderTransform()->worldToLocalMatrix();
        std::pair<Vec3, Vec3> centres{};
        for (const std::size_t v : hem) {
            centres.first += Drawn(texels, v);
            Mat4 blend(0);
            for (int k = 0; k < 4; ++k) {
                const int bone = weights[v].GetBoneIndex(k);
                blend += weights[v].GetWeight(k) *
                         (toHolder * bones.at(names[bone])->localToWorldMatrix() * bindPoses[bone]);
            }
            centres.second += Vec3(blend * Vec4(rest[v], 1));
        }
        const float count = static_cast<float>(hem.size());
        return std::pair(centres.first / count, centres.second / count);
    };

    // Four seconds of each: the standing sway, which follows a slow ellipse, and the first shift of the weight, within
    // a second after 1.2 s, with the swing after it.
    constexpr float kStep = 1.0f / 30;
    const struct {
        const char* clip;
        float farthest; ///< How far the hem must stray across the ground from its place relative to the body.
    } cases[] = {{"biao_zhun_zhan_li", 0.002f}, {"qing_qu_zhan_li", 0.01f}};
    for (const auto& [clip, farthestAtLeast] : cases) {
        SCOPED_TRACE(clip);
        avatar->GetAnimationManager()->OnSyncState(clip);
        std::vector<Vec3> drawn, skinned;
        for (int frame = 0; frame < 4 * 30; ++frame) {
            Frame(kStep);
            const auto [shown, carried] = hemCentres();
            drawn.push_back(shown);
            skinned.push_back(carried);
        }
        // Across the ground: the delay at which the hem's speed best matches the speed that skinning gives it, between
        // frames by a parabola through the best three.
        constexpr int kLongest = 12;
        const auto match = [&](int lag) {
            double sum = 0;
            for (std::size_t i = kLongest + 1; i + kLongest < drawn.size(); ++i) {
                const Vec3 carried = skinned[i] - skinned[i - 1];
                const Vec3 shown = drawn[i + lag] - drawn[i + lag - 1];
                sum += carried.x * shown.x + carried.z * shown.z;
            }
            return sum;
        };
        int best = 0;
        for (int lag = -kLongest + 1; lag < kLongest; ++lag)
            best = match(lag) > match(best) ? lag : best;
        const double before = match(best - 1), at = match(best), after = match(best + 1);
        const double lag = (best + 0.5 * (before - after) / (before - 2 * at + after)) * kStep;
        float farthest = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const Vec3 stray = (drawn[i] - skinned[i]) - (drawn[0] - skinned[0]);
            farthest = std::max(farthest, glm::length(Vec2(stray.x, stray.z)));
        }
        // A hem in step with the body lags by nothing, as a pendulum driven well below its own swing does unless
        // something holds it back; this one by more than a frame of the baked clips, twelve a second.
        EXPECT_GE(lag, 1.0 / 12) << "The hem kept step with the body.";
        EXPECT_GE(farthest, farthestAtLeast) << "The hem stayed where skinning puts it.";
    }
    panel->Exit();
}
