/*
 * Answers lookups over a fixed table of contents that is compiled into the program. contentInfos
 * owns the rows in a static constant array, and the lookups by id, by name and by default slot all
 * scan it through FindFirst. What they hand out points into that array or at string literals, so
 * it stays valid for the whole run, and since nothing is written after start-up no locking is
 * needed. A slot is a data type together with an index; shapeIndices lists the slots of a type
 * separately from the rows, so the two have to be kept in step by hand.
 */
#include "content/LocalContentTable.h"

#include <algorithm>
#include <array>

namespace AContent::LocalContentTable {
namespace {

// Scans from the top and stops at the first match, so the order of the rows decides when several
// of them qualify. The table has 84 rows, which keeps a plain scan cheap and frees the rows from
// having to be sorted.
template <class Predicate>
const ContentInfo* FindFirst(Predicate matches) {
    const std::span<const ContentInfo> rows = contentInfos();
    const auto found = std::find_if(rows.begin(), rows.end(), matches);
    // Turns the iterator into the address of the row inside the static array. Callers may keep
    // that pointer and compare it: LocalShapes.cpp uses it as the key of its map of loaded rows.
    return found == rows.end() ? nullptr : &*found;
}

} // namespace

// Returns a view and not a copy. The array has to stay static, as a local one would be gone when
// the function returns and the span would point at dead memory.
std::span<const ContentInfo> contentInfos() {
    using enum ContentDataType;
    // Gives the flag a readable name in the rows below. A row that leaves it out gets false from
    // the member initializer of ContentInfo.
    constexpr bool kDefault = true;
    // Order matters among rows flagged as default for the same slot. Three ShapeMaterial rows with
    // index 1 carry the flag, and GetDefaultContentId returns the first,
    // `mb_eyebrow_qiubo_001_zhong`; moving another of them above it would change an avatar's
    // default. Ids and names have to be unique, since a later row with a repeated one could not be
    // reached by the lookups. Texture index 1 has no row at all.
    static constexpr ContentInfo kRows[] = {
        {"closettime_born_suit", "f7d78b6b6e0f4224b703a030ed840182", ClosetItem, 0},
        {"closettime_shape_suit", "00000000-0000-0000-0000-000000000002", ClosetItem, 0},
        {"mb_eyebrow_qiubo_001_zhong", "f4d74270fe7648caafbe052435c1fa68", ShapeMaterial, 1, kDefault},
        {"mb_eyebrow_qiubo_001_qian", "e82b072a69ad4b61a59d1fab6d1d2993", ShapeMaterial, 1, kDefault},
        {"mb_eyebrow_qiubo_001_shen", "c0c0e1d343a44b66ad406ee4e851d67f", ShapeMaterial, 1, kDefault},
        {"mb_eyebrow_yizi_002_zhong", "edcc3d329cbc4594a3534a55e3cc03f8", ShapeMaterial, 1},
        {"mb_eyebrow_yizi_002_qian", "3348823e36f745919b8ecfc206a59570", ShapeMaterial, 1},
        {"mb_eyebrow_yizi_002_shen", "025f8088bf1a48afb2767223fef1751f", ShapeMaterial, 1},
        {"mb_eyebrow_yuyu_003_zhong", "4f9569c9542642e7a9c06b8aba999196", ShapeMaterial, 1},
        {"mb_eyebrow_yuyu_003_qian", "f40329695f6243c1bfc3088d64458366", ShapeMaterial, 1},
        {"mb_eyebrow_yuyu_003_shen", "d5264769916042648a7de28da81dc794", ShapeMaterial, 1},
        {"mb_eyebrow_qiuniang_004_zhong", "995237535bfc4968a89c486ef3741a5c", ShapeMaterial, 1},
        {"mb_eyebrow_qiuniang_004_qian", "1517d2b5bdb940e2b5c5523b389567fb", ShapeMaterial, 1},
        {"mb_eyebrow_qiuniang_004_shen", "f17a4a8b18ba421eac3706b878060947", ShapeMaterial, 1},
        {"mb_eyebrow_daiyu_005_zhong", "a6f7f15d6d134cbdbf725f1e89d8cdca", ShapeMaterial, 1},
        {"mb_eyebrow_daiyu_005_qian", "f2d371d80fe348a08a002be7b3773971", ShapeMaterial, 1},
        {"mb_eyebrow_daiyu_005_shen", "486c9e771e8c4f1a925accf945c3a1e1", ShapeMaterial, 1},
        {"mb_eyebrow_change_006_zhong", "11831d0d5ffe4e21aa36c4840ec60010", ShapeMaterial, 1},
        {"mb_eyebrow_change_006_qian", "45c06184a02c4147bf450fac48904e1f", ShapeMaterial, 1},
        {"mb_eyebrow_change_006_shen", "916993c7f29c4554b7f4925a3793a7a0", ShapeMaterial, 1},
        {"mb_eyebrow_xinyue_007_zhong", "274b8e701b3442c19bc448f149973bc8", ShapeMaterial, 1},
        {"mb_eyebrow_xinyue_007_qian", "eb87beab698442c4bd6b30354be9c04e", ShapeMaterial, 1},
        {"mb_eyebrow_xinyue_007_shen", "0a1531c7c7c54646b9586cf4a5cde41c", ShapeMaterial, 1},
        {"mb_eyebrow_shuiwan_008_zhong", "4aabd29f7c9d4ac8b904549219dc0630", ShapeMaterial, 1},
        {"mb_eyebrow_shuiwan_008_qian", "d1f08541e14440549ef8fa84a930e2c6", ShapeMaterial, 1},
        {"mb_eyebrow_shuiwan_008_shen", "ea2ce70f3eed482fbf4ba14f7a79dff9", ShapeMaterial, 1},
        {"mb_eyebrow_fuxing_009_zhong", "39a99c0d76eb491f944e5f10d37bfc36", ShapeMaterial, 1},
        {"mb_eyebrow_fuxing_009_qian", "1a32c7fe7f93489cb624ab35cc55373c", ShapeMaterial, 1},
        {"mb_eyebrow_fuxing_009_shen", "578343a2bf2a4d5cb87ce215715cea90", ShapeMaterial, 1},
        {"mb_eyebrow_liuye_010_zhong", "aa736119799947c39d8ab1decdd0b85b", ShapeMaterial, 1},
        {"mb_eyebrow_liuye_010_qian", "9199778838a742ab8123f46f6d18f31b", ShapeMaterial, 1},
        {"mb_eyebrow_liuye_010_shen", "b8ea3f6e467542b4b19d7995beffb182", ShapeMaterial, 1},
        {"mb_eyebrow_xiaoshan_011_zhong", "81329fa1527e43c6ac0287d6734b5e7e", ShapeMaterial, 1},
        {"mb_eyebrow_xiaoshan_011_qian", "33244dfaeb1747c88dd4f8138ae69be0", ShapeMaterial, 1},
        {"mb_eyebrow_xiaoshan_011_shen", "2db49e1d309c42a8b52145d888bdd7b9", ShapeMaterial, 1},
        {"mb_eyebrow_shuangyan_012_zhong", "8d7062cb318b466d8af425d0f338ad8d", ShapeMaterial, 1},
        {"mb_eyebrow_shuangyan_012_qian", "a1f632c713b34946b7a9c951b8e72447", ShapeMaterial, 1},
        {"mb_eyebrow_shuangyan_012_shen", "20f60d8b355c4e1eb4aa632ab63129c5", ShapeMaterial, 1},
        {"eyebrow_qiubo_001", "ae07d271c7944343bf64e2ac495e4e31", ShapeMaterial, 0, kDefault},
        {"eyebrow_yizi_002", "f8c094cddf304d378f2d2e8cf0598e6c", ShapeMaterial, 0},
        {"eyebrow_yuyu_003", "85a8498223f049d4bb817a26d5865df2", ShapeMaterial, 0},
        {"eyebrow_qiuniang_004", "d78a5267dcfc470c9285c9e5c3863066", ShapeMaterial, 0},
        {"eyebrow_daiyu_005", "1248309aba4a40b2a2e859d716db9177", ShapeMaterial, 0},
        {"eyebrow_change_006", "6ac5b4669e3541449221fb9657b2596e", ShapeMaterial, 0},
        {"eyebrow_xinyue_007", "cebeeb159a974226afa4ddde57bc4533", ShapeMaterial, 0},
        {"eyebrow_shuiwan_008", "aad3d40cc874433bb352905510215a09", ShapeMaterial, 0},
        {"eyebrow_fuxing_009", "79fb891799c8425487ec66026f21c1f3", ShapeMaterial, 0},
        {"eyebrow_liuye_010", "4240912eb4c3404c90413d907b6a6fb9", ShapeMaterial, 0},
        {"eyebrow_xiaoshan_011", "3c1b679525694d62b57fc1f392c00a6f", ShapeMaterial, 0},
        {"eyebrow_shuangyan_012", "66dc2a51096f4a73876b91e8e86c12e6", ShapeMaterial, 0},
        {"shape_lip_yuanbao_001", "a62e194158a3400fa67376c05933a937", ShapeTexture, 0, kDefault},
        {"shape_lip_jianzui_002", "1a8f5ded48434078a096fe16972ca009", ShapeTexture, 0},
        {"shape_lip_yueya_003", "b545d6591c904732a3fbca209b91f1b5", ShapeTexture, 0},
        {"shape_lip_taoxin_004", "053af24614c14720b3c1e49392417eb1", ShapeTexture, 0},
        {"shape_lip_huaban_005", "c6c02dd45ebe4c248413233de1a558cf", ShapeTexture, 0},
        {"eyelash_001", "42ed3df0657c4265861c202c7c0d43d5", ShapeMesh, 0, kDefault},
        {"eyelash_002", "bbf928f04f974c12aad216da0b6e3b57", ShapeMesh, 0},
        {"eyelash_003", "aecb553d9a14456b9a7567ebf03faaa4", ShapeMesh, 0},
        {"eyeliner_001", "e0a8a57a3191415997e0ac8899295322", ShapeTexture, 5, kDefault},
        {"eyeliner_002", "97302278343e4aca9c431f33cb30b520", ShapeTexture, 5},
        {"eyeliner_003", "d86ae0625d25436a99041c02132d1dbc", ShapeTexture, 5},
        {"eyeliner_004", "a2687523a8d74de198e2755af2fa9dc1", ShapeTexture, 5},
        {"eyeliner_005", "c8a1cf30378c47e687859884dc43ce86", ShapeTexture, 5},
        {"eyeliner_006", "dbcf8e50d46c4f64aedcd42b20ca3ef4", ShapeTexture, 5},
        {"cheek_001", "41e72921957248dcbee164dbbb37af3b", ShapeTexture, 2, kDefault},
        {"cheek_002", "08aa072fdcc743a9b0f1aecb25f6d1cc", ShapeTexture, 2},
        {"cheek_003", "61b2edf685384d28a3b330388c91c2eb", ShapeTexture, 2},
        {"cheek_004", "24cc2ec8cf9948bcb2c61fe05386d158", ShapeTexture, 2},
        {"cheek_005", "165566c662f74401b4179aaa891a0c1c", ShapeTexture, 2},
        {"cheek_006", "8abc3ddfcc0543819750c8d838822d86", ShapeTexture, 2},
        {"faceBright_001", "30a65bf43e6b4d75bbca56a3104e612f", ShapeTexture, 3, kDefault},
        {"faceBright_002", "74b2980320194cb28ccb66593b2da03a", ShapeTexture, 3},
        {"faceBright_003", "02b66dd6ae1440ab83104a77e95d266d", ShapeTexture, 3},
        {"faceBright_004", "43fccb2f319d4a0ea1d5d9220d5f6451", ShapeTexture, 3},
        {"faceBright_005", "2aeb3451f828479d805b1f49f122294f", ShapeTexture, 3},
        {"faceBright_006", "ecea7a6d23df47b08a1f73153a1ad01f", ShapeTexture, 3},
        {"faceBright_007", "05a5d00dbd864775879fdd2b490f9181", ShapeTexture, 3},
        {"faceDark_001", "74657a549524416aadc90e2e8ea43422", ShapeTexture, 4, kDefault},
        {"faceDark_002", "f24a88771d234318a1b309f65a4a1a58", ShapeTexture, 4},
        {"faceDark_003", "151bdee7d25943359b096f68d16c70c4", ShapeTexture, 4},
        {"faceDark_004", "3f86e21ec314478a81f81548cb1923b0", ShapeTexture, 4},
        {"faceDark_005", "65f9dfd843824349a46e05b8e15a4561", ShapeTexture, 4},
        {"faceDark_006", "eb2b3aba7b854c019b8e6296b109693a", ShapeTexture, 4},
        {"faceDark_007", "979039a676284c5585947e64519c7f08", ShapeTexture, 4},
    };
    return kRows;
}

// Shares the scan with GetContentInfoByContentId, so a caller that needs the row afterwards does
// better to ask for it directly and test for null.
bool IsExist(std::string_view contentId) {
    return GetContentInfoByContentId(contentId) != nullptr;
}

// The comparison is exact, including case and hyphens. The id of `closettime_shape_suit` is
// written with hyphens and the other ids without, so an id has to arrive in the form its row uses;
// it is not normalised here.
const ContentInfo* GetContentInfoByContentId(std::string_view contentId) {
    return FindFirst([&](const ContentInfo& row) { return row.contentId == contentId; });
}

// The comparison is case-sensitive here too: `faceBright_001` is found, `facebright_001` is not.
const ContentInfo* GetContentInfoByName(std::string_view name) {
    return FindFirst([&](const ContentInfo& row) { return row.name == name; });
}

// For ShapeTexture and index 2 the scan stops at `cheek_001` and returns its id. ShapeTexture with
// index 1 matches no row and gives an empty view, as does ClosetItem, because neither suit is
// flagged as a default.
std::string_view GetDefaultContentId(ContentDataType dataType, std::uint32_t dataIndex) {
    const ContentInfo* found = FindFirst([&](const ContentInfo& row) {
        // The index means nothing without the type: index 0 is used by lip textures, eyelash
        // meshes and eyebrow materials alike, so both have to match along with the flag.
        return row.isDefaultForAvatar && row.dataType == dataType && row.dataIndex == dataIndex;
    });
    // The view refers to a string literal in the row, so the caller may keep it without copying.
    return found ? found->contentId : std::string_view();
}

// Tells callers which indices to walk for a type, whether or not a row exists for each. Going
// through the texture slots therefore meets index 1, for which GetDefaultContentId returns
// nothing, and callers have to allow for that.
std::span<const std::uint32_t> shapeIndices(ContentDataType dataType) {
    // Static for the same reason as the rows: the returned spans point into it. One array serves
    // the three shape types because their slots are numbered from 0 without gaps, so the slots of
    // a type are a prefix of it.
    static constexpr std::array<std::uint32_t, 6> kSlots{0, 1, 2, 3, 4, 5};
    switch (dataType) {
    case ContentDataType::ShapeTexture: return kSlots;
    // Takes the first element, which gives the single slot 0.
    case ContentDataType::ShapeMesh: return std::span(kSlots).first(1);
    // Takes slots 0 and 1. A material row with index 2 would lie outside what callers walk until
    // this count is raised as well.
    case ContentDataType::ShapeMaterial: return std::span(kSlots).first(2);
    // Types that are not shapes, such as ClosetItem, have no slots, so a loop over the result
    // simply does not run.
    default: return {};
    }
}

} // namespace AContent::LocalContentTable
