/*
 * Holds the fixed tables of the face sliders and the rules that carry slider values into an
 * IDParameterTable and back. A slot leads through itemOf to the names of its blend shapes, and the
 * hashes of those names are the keys of the stored percentages. SetSliderValue and GetSliderValue
 * convert between one signed value and a pair of bytes, and CheckEyelidType settles which of two
 * eyelid families is in use. The CheckNeedUpdate functions compare a table with the last target to
 * tell which parts of the face have changed. The parameter tables belong to the caller.
 */
#include "shaping/AvatarFaceShape.h"

#include "document/entities/IDParameterTable.h"
#include "engine/base/NameHash.h"

#include <algorithm>

namespace AModules::AvatarFaceShape {

using ADE::IDParameterTable;
using Slot = BlendShapeParam;

using enum ParamCameraType;

// The hashes are worked out once here and serve as keys into the parameter table. Renaming a shape
// therefore changes its key, and values stored under the old name are no longer found. The minimum
// shape serves the slider's negative side and the maximum shape its positive side.
BlendShapeParamItem::BlendShapeParamItem(std::string_view displayName, std::string_view minName,
                                         std::string_view maxName, ParamCameraType cameraType)
    : displayName(displayName), minBlendShapeName(minName), maxBlendShapeName(maxName),
      minParamId(engine::NameHash(minName)), maxParamId(engine::NameHash(maxName)), cameraType(cameraType) {}

const std::array<ParamCameraDef, 13> paramCameraDefs = {{
    {"Default2Default"},
    {"Default2ChinFront"},
    {"Default2ChinLeftSide"},
    {"Default2NoseFront"},
    {"Default2MouthFront"},
    {"Default2NoseBridgeSide"},
    {"Default2EyeRightFront"},
    {"Default2EyeLeftFront"},
    {"Default2ForheadSide"},
    {"Default2Temple"},
    {"Default2AppleMusle"},
    {"Default2LeftFaceProfile"},
    {"Default2RightFaceProfile"},
}};

// Three of the mouth's sliders run from "p" to "n", as stored avatars expect. Of the jaw profile only the left side's
// x and y have shapes.
// clang-format off
const std::array<BlendShapeParamItem, 58> shapeParamItems = {{
    {"XiaBa_C_10", "xiaba_n_c_10", "xiaba_p_c_10", ChinFront},
    {"XiaBa_C_40", "xiaba_n_c_40", "xiaba_p_c_40", ChinFront},
    {"XiaBa_L_20", "xiaba_n_l_20", "xiaba_p_l_20", ChinFront},
    {"XiaBa_R_20", "xiaba_n_r_20", "xiaba_p_r_20", ChinFront},
    {"XiaBa_L_30", "xiaba_n_l_30", "xiaba_p_l_30", ChinFront},
    {"XiaBa_R_30", "xiaba_n_r_30", "xiaba_p_r_30", ChinFront},
    {"ZuiBa_C_10", "zuiba_p_c_10", "zuiba_n_c_10", MouthFront},
    {"ZuiBa_C_20", "zuiba_p_c_20", "zuiba_n_c_20", MouthFront},
    {"ZuiBa_C_30", "zuiba_n_c_30", "zuiba_p_c_30", MouthFront},
    {"ZuiBa_C_40", "zuiba_n_c_40", "zuiba_p_c_40", MouthFront},
    {"ZuiBa_C_50", "zuiba_p_c_50", "zuiba_n_c_50", MouthFront},
    {"ETou_C_10", "etou_n_c_10", "etou_p_c_10", ForheadSide},
    {"TaiYangXue_C_10", "taiyangxue_n_c_10", "taiyangxue_p_c_10", Temple},
    {"PingGuoJi_C_10", "pingguoji_n_c_10", "pingguoji_p_c_10", AppleMusle},
    {"QuanGu_C_10", "quangu_n_c_10", "quangu_p_c_10", AppleMusle},
    {"LianJia_C_10", "lianjia_n_c_10", "lianjia_p_c_10", AppleMusle},
    {"XiaHe_C_10", "xiahe_n_c_10", "xiahe_p_c_10", AppleMusle},
    {"BiTou_C_10", "bitou_n_c_10", "bitou_p_c_10", NoseFront},
    {"BiTou_C_20", "bitou_n_c_20", "bitou_p_c_20", NoseFront},
    {"BiYi_C_10", "biyi_n_c_10", "biyi_p_c_10", NoseFront},
    {"BiYi_C_20", "biyi_n_c_20", "biyi_p_c_20", NoseFront},
    {"BiLiang_C_10", "biliang_n_c_10", "biliang_p_c_10", NoseFront},
    {"BiChunJiao_C_10", "bichunjiao_n_c_10", "bichunjiao_p_c_10", NoseBridgeSide},
    {"ShangYanJian_C_10", "shangyanjian_n_c_10", "shangyanjian_p_c_10", EyeLeftFront},
    {"YanJiao_C_10", "yanjiao_n_c_10", "yanjiao_p_c_10", EyeLeftFront},
    {"YanJiao_C_20", "yanjiao_n_c_20", "yanjiao_p_c_20", EyeLeftFront},
    {"PingXingShuang_C_10", "pingxingshuang_n_c_10", "pingxingshuang_p_c_10", EyeLeftFront},
    {"PingXingShuang_C_20", "pingxingshuang_n_c_20", "pingxingshuang_p_c_20", EyeLeftFront},
    {"PingXingShuang_C_30", "pingxingshuang_n_c_30", "pingxingshuang_p_c_30", EyeLeftFront},
    {"ShanXingShuang_C_10", "shanxingshuang_c_10", "", EyeLeftFront},
    {"ShanXingShuang_C_15", "shanxingshuang_c_15", "", EyeLeftFront},
    {"ShanXingShuang_C_20", "shanxingshuang_n_c_20", "shanxingshuang_p_c_20", EyeLeftFront},
    {"ShanXingShuang_C_30", "shanxingshuang_n_c_30", "shanxingshuang_p_c_30", EyeLeftFront},
    {"JawProfile_L_X_00", "xiahe_n_l_x_00", "xiahe_p_l_x_00", LeftJawProfile},
    {"JawProfile_L_Y_00", "xiahe_n_l_y_00", "xiahe_p_l_y_00", LeftJawProfile},
    {},
    {"JawProfile_L_X_10", "xiahe_n_l_x_10", "xiahe_p_l_x_10", LeftJawProfile},
    {"JawProfile_L_Y_10", "xiahe_n_l_y_10", "xiahe_p_l_y_10", LeftJawProfile},
    {},
    {"JawProfile_L_X_20", "xiahe_n_l_x_20", "xiahe_p_l_x_20", LeftJawProfile},
    {"JawProfile_L_Y_20", "xiahe_n_l_y_20", "xiahe_p_l_y_20", LeftJawProfile},
    {},
    {"JawProfile_L_X_30", "xiahe_n_l_x_30", "xiahe_p_l_x_30", LeftJawProfile},
    {"JawProfile_L_Y_30", "xiahe_n_l_y_30", "xiahe_p_l_y_30", LeftJawProfile},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {"", "", "", ParamCameraType::Num},
}};
// clang-format on

const std::array<ControlVertexShapeFrontFaceRegionDef, 3> cvFrontFaceRegionDefs = {{
    {"nose_bridge_", 1.632f, 1.559f, 0.02f, 0.03f, 0.04f, 0.02f, 0.01f, NoseBridgeSide},
    {"chin_side_", 1.529f, 1.5045f, 0.05f, 0.05f, 0.06f, 0.01f, 0.015f, ChinSide},
    {"", 0, 0, 0, 0, 0, 1, 1, ParamCameraType::Num},
}};

// The start and end points name no slots, so no slider belongs to them. The four points between
// name one slot for x and one for y, such as JawProfile_L_X_00 and JawProfile_L_Y_00.
const std::array<CurveLineWithBlendShapeDef, 1> curveLineWithBlendShapeDefs = {{{
    "jaw_profile_left_",
    {
        {"JawProfileLeftStart"},
        {"JawProfileLeft00", Slot::JawProfile_L_X_00, Slot::JawProfile_L_Y_00},
        {"JawProfileLeft10", Slot::JawProfile_L_X_10, Slot::JawProfile_L_Y_10},
        {"JawProfileLeft20", Slot::JawProfile_L_X_20, Slot::JawProfile_L_Y_20},
        {"JawProfileLeft30", Slot::JawProfile_L_X_30, Slot::JawProfile_L_Y_30},
        {"JawProfileLeftEnd"},
    },
    LeftJawProfile,
    {0, 0.2f, 0.4f, 0.6f, 0.8f, 1},
}}};

const std::array<HairLineParamItem, 4> hairlineParamItems = {{
    {"HairLineBase", ParamKey_hairLineBase},
    {"HairLineTip", ParamKey_hairLineTip},
    {"HairFringe", ParamKey_hairFringe},
    {"HairLineRect", ParamKey_hairLineRect},
}};

namespace {

// IsParamAffectHairMesh and CheckNeedUpdateHairMesh both read this list, so a slot added here
// changes both answers together.
constexpr std::array kHairMeshSlots = {Slot::ETou_C_10, Slot::TaiYangXue_C_10, Slot::QuanGu_C_10};
// Shared in the same way by the two eye overlay functions.
constexpr std::array kEyeOverlaySlots = {Slot::ShangYanJian_C_10, Slot::YanJiao_C_10, Slot::YanJiao_C_20};
// This family and the fan-shaped one below are alternatives: CheckEyelidType clears one when a
// slot of the other is used.
constexpr std::array kParallelEyelidSlots = {Slot::PingXingShuang_C_10, Slot::PingXingShuang_C_20,
                                             Slot::PingXingShuang_C_30};
// The base slot has to stay in this list, because clearing the list is what sets the base back to
// zero when the parallel family takes over.
constexpr std::array kFanEyelidSlots = {Slot::ShanXingShuang_C_10, Slot::ShanXingShuang_C_15, Slot::ShanXingShuang_C_20,
                                        Slot::ShanXingShuang_C_30};

/// The minimum and the maximum shape's percentage.
using BytePair = std::pair<std::uint8_t, std::uint8_t>;

// The order is minimum first, and SetBytes writes in the same order, so a pair read here can be
// written back unchanged.
BytePair BytesOf(const IDParameterTable& table, Slot slot) {
    return {table.GetByteParam(itemOf(slot).minParamId), table.GetByteParam(itemOf(slot).maxParamId)};
}

void SetBytes(IDParameterTable& table, Slot slot, BytePair bytes) {
    table.SetByteParam(itemOf(slot).minParamId, bytes.first);
    table.SetByteParam(itemOf(slot).maxParamId, bytes.second);
}

bool Contains(std::span<const Slot> slots, Slot slot) {
    return std::ranges::find(slots, slot) != slots.end();
}

// An empty BytePair is {0, 0}, a slider at rest, so a slot counts as set when either of its shapes
// has a percentage.
bool AnySet(const IDParameterTable& table, std::span<const Slot> slots) {
    return std::ranges::any_of(slots, [&](Slot slot) { return BytesOf(table, slot) != BytePair(); });
}

// Writes zeros under both keys of each slot, which puts the sliders at rest.
void Clear(IDParameterTable& table, std::span<const Slot> slots) {
    for (const Slot slot : slots)
        SetBytes(table, slot, {});
}

// Compares the stored bytes, not slider values, so both sides of each slot count.
bool Differ(const IDParameterTable& a, const IDParameterTable& b, std::span<const Slot> slots) {
    return std::ranges::any_of(slots, [&](Slot slot) { return BytesOf(a, slot) != BytesOf(b, slot); });
}

// For parameters that are a single byte under one key, such as the eyebrow's type, rather than a
// slot's pair.
bool Differ(const IDParameterTable& a, const IDParameterTable& b, std::uint32_t key) {
    return a.GetByteParam(key) != b.GetByteParam(key);
}

// A style's place in the list is its EyebrowType, its row in the table and the number in its
// content name at once, so reordering the list would break all three. Kind 5, for example, gives
// "mb_eyebrow_daiyu_005_zhong".
std::vector<EyebrowDesc> MakeEyebrowTable() {
    constexpr const char* kStyles[] = {"",       "qiubo",   "yizi",   "yuyu",  "qiuniang", "daiyu",    "change",
                                       "xinyue", "shuiwan", "fuxing", "liuye", "xiaoshan", "shuangyan"};
    std::vector<EyebrowDesc> table;
    for (int kind = 0; kind < std::ssize(kStyles); ++kind) {
        const auto name = [&](const char* density) {
            // Kind 0 has no style name and uses "blank" for all three densities. The number is
            // padded to three digits.
            return kind == 0 ? "blank" : fmt::format("mb_eyebrow_{}_{:03}_{}", kStyles[kind], kind, density);
        };
        const auto row = [&](const char* density) {
            return AContent::LocalContentTable::GetContentInfoByName(name(density));
        };
        // The row is known by its middle density's name, while the content is looked up for all
        // three, from sparse to thick.
        table.push_back({name("zhong"), static_cast<EyebrowType>(kind), row("qian"), row("zhong"), row("shen")});
    }
    return table;
}

} // namespace

const std::vector<EyebrowDesc>& eyebrowTypeDescs() {
    // Built on the first call and never freed, so references to its rows stay valid until the
    // program ends.
    static const auto& kTable = *new std::vector<EyebrowDesc>(MakeEyebrowTable());
    return kTable;
}

// The slot's number is its index in shapeParamItems, so the table must keep the order of the enum.
// The empty entries hold the places of slots without shapes and keep the later ones from shifting.
// A number past the end makes at() throw std::out_of_range.
const BlendShapeParamItem& itemOf(BlendShapeParam param) {
    return shapeParamItems.at(static_cast<std::size_t>(param));
}

// Only one side is ever non-zero: -0.25 stores {25, 0} and 0.25 stores {0, 25}. Values beyond 1 in
// size are held at 100, so 1.7 stores {0, 100}. Zero, and a value that is not a number, store {0,
// 0}.
void SetSliderValue(IDParameterTable& shapeParams, BlendShapeParam param, float value) {
    const auto percent = [](float amount) {
        // The cast drops the fraction, so 0.256 is stored as 25. Limiting the amount first keeps
        // the result within a byte.
        return static_cast<std::uint8_t>(amount > 0 ? 100 * std::min(amount, 1.0f) : 0);
    };
    SetBytes(shapeParams, param, {percent(-value), percent(value)});
}

// Should both bytes be set, the minimum wins: {25, 10} reads as -0.25.
float GetSliderValue(const IDParameterTable& shapeParams, BlendShapeParam param) {
    const auto [minimum, maximum] = BytesOf(shapeParams, param);
    // Divided, not multiplied by 0.01, so that a value reads as the float nearest its percent and writes back the same.
    return minimum != 0 ? -static_cast<float>(minimum) / 100 : static_cast<float>(maximum) / 100;
}

// Makes the table fit the eyelid slider in use and returns whether the eyelid had any fold of
// either family beforehand. The slider's own value is not passed in, so writing it is left to the
// caller.
bool CheckEyelidType(BlendShapeParam shapeParam, IDParameterTable* shapeParams) {
    // Slots outside the eye's range and a null table change nothing and return false.
    if (shapeParam < Slot::EyeFirst || shapeParam > Slot::EyeLast || !shapeParams)
        return false;
    IDParameterTable& table = *shapeParams;
    // Taken before the families are switched. Read afterwards, the base set below would make an
    // eyelid that had no fold count as double.
    const bool wasDouble = AnySet(table, kParallelEyelidSlots) || AnySet(table, kFanEyelidSlots);

    // The first fan-shaped slot is that family's base, on which the others build.
    const std::uint8_t fanBase = BytesOf(table, Slot::ShanXingShuang_First).first;
    // Clearing the fan family takes its base along, so a further parallel slider finds the base at
    // 0 and leaves the table alone.
    if (Contains(kParallelEyelidSlots, shapeParam) && fanBase != 0) {
        Clear(table, kFanEyelidSlots);
    } else if (Contains(kFanEyelidSlots, shapeParam) && fanBase != 100) {
        // With PingXingShuang_C_20 at {0, 40} and the base at 0, using ShanXingShuang_C_30 sets
        // the base to {100, 0}, returns the parallel slots to zero and gives true. Once the base
        // is at 100, later fan sliders skip this step.
        SetBytes(table, Slot::ShanXingShuang_First, {100, 0});
        Clear(table, kParallelEyelidSlots);
    }
    return wasDouble;
}

// Density picks one of three contents: 39 is sparse, 40 and 79 are middle, 80 is thick. A type
// past the last row, such as 13, gives null, so callers must check the result.
const ContentInfo* GetEyebrowContentInfo(std::uint8_t eyebrowType, std::uint8_t eyebrowDensity) {
    if (eyebrowType >= eyebrowTypeDescs().size())
        return nullptr;
    const EyebrowDesc& style = eyebrowTypeDescs()[eyebrowType];
    return eyebrowDensity < 40   ? style.sparseContentInfo
           : eyebrowDensity < 80 ? style.midContentInfo
                                 : style.thickContentInfo;
}

bool IsParamAffectHairMesh(BlendShapeParam param) {
    return Contains(kHairMeshSlots, param);
}
bool IsParamAffectEyeOverlayShadow(BlendShapeParam param) {
    return Contains(kEyeOverlaySlots, param);
}

// Looks at the eyelid's type alone. Moves of the eyelid sliders do not count here.
bool CheckNeedUpdateEyelid(const IDParameterTable& shapeParams, const IDParameterTable& lastTargetShapeParams) {
    return Differ(shapeParams, lastTargetShapeParams, ParamKey_EyelidType);
}

// Any change of density counts, even one such as 50 to 60 that keeps the same content.
bool CheckNeedUpdateEyebrow(const IDParameterTable& shapeParams, const IDParameterTable& lastTargetShapeParams) {
    return Differ(shapeParams, lastTargetShapeParams, ParamKey_EyebrowType) ||
           Differ(shapeParams, lastTargetShapeParams, ParamKey_EyebrowDensity);
}

// Sliders are stored as whole percents, so a move from 0.251 to 0.256 leaves the bytes at 25 and
// asks for no update.
bool CheckNeedUpdateHairMesh(const IDParameterTable& shapeParams, const IDParameterTable& lastTargetShapeParams) {
    return Differ(shapeParams, lastTargetShapeParams, kHairMeshSlots);
}

// Covers the same slots as IsParamAffectEyeOverlayShadow, but compares two whole tables instead of
// judging a single slider.
bool CheckNeedUpdateEyeOverlayShadow(const IDParameterTable& shapeParams,
                                     const IDParameterTable& lastTargetShapeParams) {
    return Differ(shapeParams, lastTargetShapeParams, kEyeOverlaySlots);
}

} // namespace AModules::AvatarFaceShape
