/*
 * Tests the product registries: choosing a tag set, loading SKUs from the test server through
 * SpuInfo, and finding them in the user's closet. Load only starts a request; its callback records
 * the SKU and its adapter during later frames, so WaitForLoads must come before either list is
 * read. SPUs live in a shared manager, keyed by id.
 */
#include "io/DataChunk.h"
#include "tests/net/NetTest.h"
#include "tests/wardrobe/Products.h"
#include "wardrobe/ECClosetHelper.h"
#include "wardrobe/ECUser.h"
#include "wardrobe/SpuManager.h"

namespace {

namespace qn = com::corvantad::qn;
using namespace ECClosetHelper;
using AShop::SpuInfo;

TEST(ProductTags, TheBestSetHasTheMostMatchesAndComesFirst) {
    // A lone "lip" falls back to "invalid" just as an empty list does. The order of the tags does
    // not decide: "hair" stands first in the last case, yet the doubled "bra" wins.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "invalid"}, {{"lip"}, "invalid"}, {{"coat", "hair"}, "hair"}, {{"hair", "bra", "bra"}, "bra"}};
    for (const auto& [tags, best] : cases)
        EXPECT_THAT(GetProductTags(FindBestAvailableProductTagsHash(tags)), testing::ElementsAre(best));
    EXPECT_THROW(GetProductTags(90), engine::KeyNotFoundError);
}

class Registries : public test::NetTest {
protected:
    Registries() {
        server.Store("skus/bob.pb", qn::SKU::Builder(test::SkuMessage("bob", {3000})).AddTags("hair").Build());
    }

    void Load(const std::string& spuId, CommodityCategory category = CommodityCategory::Unknown) {
        // A failed load is recorded too, as a null SKU with a null adapter, so both lists stay
        // aligned.
        SpuInfo::AsyncLoadSKU(spuId, "bob", category, [this](const SpuInfo::SkuPtr& sku) {
            loaded.push_back(sku);
            adapters.push_back(sku ? sku->skuAdapater() : nullptr);
        });
    }
    [[nodiscard]] bool WaitForLoads(std::size_t count) {
        return FramesUntil([&] { return loaded.size() == count; });
    }
    static CommodityCategory CategoryOf(const std::string& spuId) {
        // An SPU that no load had registered would be created here as Clothes_Bag, which none of
        // the expectations accept.
        return AShop::SpuManager::instance().GetOrCreateSPUInfo(spuId, CommodityCategory::Clothes_Bag)->productCategory;
    }

    std::vector<SpuInfo::SkuPtr> loaded;
    std::vector<Ref<AShop::SkuAdapter>> adapters;
};

TEST_F(Registries, OverlappingLoadsShareOneSkuAndItsFirstAdapter) {
    // No frame runs between the two calls, so the second starts while the first is pending.
    Load("wig");
    Load("wig");
    ASSERT_TRUE(WaitForLoads(2));
    EXPECT_EQ(loaded[0], loaded[1]);
    EXPECT_TRUE(adapters[0] && adapters[0] == adapters[1]);

    const auto item = qn::SKUAdapter::ParseFrom(loaded[0]->pbItemDataChunk()->ToBytes());
    EXPECT_EQ(item.ClosetItemOrSkuId(), "bob");
    EXPECT_EQ(item.SpuId(), "wig");
    EXPECT_EQ(item.Sku().ComponentsCount(), 1);
}

TEST_F(Registries, TagsDecideOnlyACategoryThatWasNotGiven) {
    Load("unsorted");
    Load("sorted", CommodityCategory::Clothes_Coat);
    ASSERT_TRUE(WaitForLoads(2));
    // Bob's "hair" tag sorts the SPU loaded as Unknown; the coat keeps its category despite the
    // same tag.
    EXPECT_EQ(static_cast<int>(CategoryOf("unsorted")), productTagsHash_ECTouFaWindow);
    EXPECT_EQ(CategoryOf("sorted"), CommodityCategory::Clothes_Coat);
}

TEST_F(Registries, TheClosetFindsAnItemUntilTheRoleIsReset) {
    Load("wig");
    ASSERT_TRUE(WaitForLoads(1));
    ECCloset& closet = ECUser::instance().curRole().closet();
    closet.subClosets[90].items = loaded;
    EXPECT_EQ(closet.FindItem("bob"), loaded[0]);
    EXPECT_FALSE(closet.FindItem("wig"));

    // `closet` is used again after this, so Reset has to empty the same closet object. The SKU
    // itself survives in `loaded`, but without its adapter.
    ECUser::instance().Reset();
    EXPECT_FALSE(closet.FindItem("bob"));
    EXPECT_FALSE(loaded[0]->skuAdapater());
}

} // namespace
