#pragma once

#include "content/LocalContentTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ADE {
class IDParameterTable;
}

/// The vocabulary of face-shape editing. Stored avatars are keyed by its names and numbers, so none may change.
namespace AModules::AvatarFaceShape {

// The keys of a parameter table that are not name hashes: three bytes, then floats.
inline constexpr std::uint32_t ParamKey_EyelidType = -1;
inline constexpr std::uint32_t ParamKey_EyebrowType = -2;
inline constexpr std::uint32_t ParamKey_EyebrowDensity = -3;
inline constexpr std::uint32_t ParamKey_SkinPreviewByTimeValue = -4;
inline constexpr std::uint32_t ParamKey_hairLineBase = -10;
inline constexpr std::uint32_t ParamKey_hairLineTip = -11;
inline constexpr std::uint32_t ParamKey_hairFringe = -12;
inline constexpr std::uint32_t ParamKey_hairLineRect = -13;

// clang-format off
enum class ParamKind {
    Invalid = -1, BlendShape, ControlVertexShape, ParamCameraType, EyelidType, HairLine, Eyebrow, SkinPreviewByTime,
    CurveLineWithBlendShape,
};

enum class ParamCameraType {
    Invalid = -1, Default, ChinFront, ChinSide, NoseFront, MouthFront, NoseBridgeSide, EyeRightFront, EyeLeftFront,
    ForheadSide, Temple, AppleMusle, LeftJawProfile, RightJawProfile, Num,
};

enum class BlendShapeParam {
    Invalid = -1,
    XiaBa_C_10, XiaBa_C_40, XiaBa_L_20,
    XiaBa_R_20, XiaBa_L_30, XiaBa_R_30,
    ZuiBa_C_10, ZuiBa_C_20, ZuiBa_C_30,
    ZuiBa_C_40, ZuiBa_C_50, ETou_C_10,
    TaiYangXue_C_10, PingGuoJi_C_10, QuanGu_C_10,
    LianJia_C_10, XiaHe_C_10, BiTou_C_10,
    BiTou_C_20, BiYi_C_10, BiYi_C_20,
    BiLiang_C_10, BiChunJiao_C_10, ShangYanJian_C_10,
    YanJiao_C_10, YanJiao_C_20, PingXingShuang_C_10,
    PingXingShuang_C_20, PingXingShuang_C_30, ShanXingShuang_C_10,
    ShanXingShuang_C_15, ShanXingShuang_C_20, ShanXingShuang_C_30,
    JawProfile_L_X_00, JawProfile_L_Y_00, JawProfile_L_Z_00,
    JawProfile_L_X_10, JawProfile_L_Y_10, JawProfile_L_Z_10,
    JawProfile_L_X_20, JawProfile_L_Y_20, JawProfile_L_Z_20,
    JawProfile_L_X_30, JawProfile_L_Y_30, JawProfile_L_Z_30,
    JawProfile_R_X_00, JawProfile_R_Y_00, JawProfile_R_Z_00,
    JawProfile_R_X_10, JawProfile_R_Y_10, JawProfile_R_Z_10,
    JawProfile_R_X_20, JawProfile_R_Y_20, JawProfile_R_Z_20,
    JawProfile_R_X_30, JawProfile_R_Y_30, JawProfile_R_Z_30,
    Num,

    EyeFirst = 23, EyeLast = 32,
    DoubleEyelidFirst = 26, DoubleEyelidLast = 32,
    // The two families of double eyelids: parallel and fan-shaped.
    PingXingShuang_First = 26, PingXingShuang_Last = 28,
    ShanXingShuang_First = 29, ShanXingShuang_Last = 32,
    JawProfileStart = 33, JawProfileEnd = 56,
    JawProfile_L_Start = 33, JawProfile_L_Last = 44,
    JawProfile_R_Start = 45, JawProfile_R_Last = 56,
};

enum class EyebrowType {
    None, QiuBo, Yizi, Yuyu, Qiuniang, Daiyu, Change, Xinyue, Shuiwan, Fuxing, Liuye, Xiaoshan, Shuangyan, Num,
};
// clang-format on

enum class ControlVertexShapeRegionName { NoseBridgeSideProfile, ChinSideProfile, Num };
enum class CurveLineWithBlendShapeName { LeftJawProfile, Num };
enum class HairLineParam { Invalid = -1, HairLineBase, HairLineTip, HairFringe, HairLineRect, Num };

struct ParamCameraDef {
    /// The clip that moves the camera from the default view to this one.
    std::string_view cameraClipName;
};

/// A slider between two blend shapes. Each id holds a byte: the percentage of that shape.
struct BlendShapeParamItem {
    BlendShapeParamItem() = default;
    BlendShapeParamItem(std::string_view displayName, std::string_view minName, std::string_view maxName,
                        ParamCameraType cameraType);

    /// Also the named head vertex at which the slider's handle sits.
    std::string_view displayName;
    std::string_view minBlendShapeName;
    std::string_view maxBlendShapeName;
    std::uint32_t minParamId = 0;
    std::uint32_t maxParamId = 0;
    ParamCameraType cameraType = ParamCameraType::Invalid;
};

struct ControlVertexShapeFrontFaceRegionDef {
    std::string_view regionName;
    float top, bottom, topHalfWidth, bottomHalfWidth, minZ, topFadeDist, bottomFadeDist;
    ParamCameraType cameraType;
    float effectPowParam = 1;
    float maxEffectDist = 0;
    std::string_view regionMaskTexName;
};

/// A named head vertex, and the sliders that move it.
struct CurveLineWithBlendShapePoint {
    std::string_view vertName;
    BlendShapeParam xBlendShapeParam = BlendShapeParam::Invalid;
    BlendShapeParam yBlendShapeParam = BlendShapeParam::Invalid;
    BlendShapeParam zBlendShapeParam = BlendShapeParam::Invalid;
};

struct CurveLineWithBlendShapeDef {
    std::string_view lineName;
    std::vector<CurveLineWithBlendShapePoint> points;
    ParamCameraType cameraType;
    /// One for each point.
    std::vector<float> normalizedDistances;
};

struct HairLineParamItem {
    /// Also a named head vertex.
    std::string_view displayName;
    std::uint32_t paramId;
    ParamCameraType cameraType = ParamCameraType::Default;
};

using ContentInfo = AContent::LocalContentTable::ContentInfo;

/// An eyebrow style in its three densities; null where the package has no such content.
struct EyebrowDesc {
    std::string displayName;
    EyebrowType kindId;
    const ContentInfo* sparseContentInfo;
    const ContentInfo* midContentInfo;
    const ContentInfo* thickContentInfo;
};

// Each table is indexed by its enumeration. The second and the third end with an empty record.
extern const std::array<ParamCameraDef, 13> paramCameraDefs;
extern const std::array<BlendShapeParamItem, 58> shapeParamItems;
extern const std::array<ControlVertexShapeFrontFaceRegionDef, 3> cvFrontFaceRegionDefs;
extern const std::array<CurveLineWithBlendShapeDef, 1> curveLineWithBlendShapeDefs;
extern const std::array<HairLineParamItem, 4> hairlineParamItems;
const std::vector<EyebrowDesc>& eyebrowTypeDescs();

/// Throws for Invalid.
const BlendShapeParamItem& itemOf(BlendShapeParam param);
/// Stores a slider's value, clamped to [-1, 1], in whole percent.
void SetSliderValue(ADE::IDParameterTable& shapeParams, BlendShapeParam param, float value);
float GetSliderValue(const ADE::IDParameterTable& shapeParams, BlendShapeParam param);

/// Call after writing `shapeParam`: keeps the two families of double eyelids apart. For an eye parameter, returns
/// whether any double eyelid was set before the call.
bool CheckEyelidType(BlendShapeParam shapeParam, ADE::IDParameterTable* shapeParams);

/// Null for an unknown style.
const ContentInfo* GetEyebrowContentInfo(std::uint8_t eyebrowType, std::uint8_t eyebrowDensity);

bool IsParamAffectHairMesh(BlendShapeParam param);
bool IsParamAffectEyeOverlayShadow(BlendShapeParam param);

// Whether two tables differ in what the named feature depends on.
bool CheckNeedUpdateEyelid(const ADE::IDParameterTable& shapeParams,
                           const ADE::IDParameterTable& lastTargetShapeParams);
bool CheckNeedUpdateEyebrow(const ADE::IDParameterTable& shapeParams,
                            const ADE::IDParameterTable& lastTargetShapeParams);
bool CheckNeedUpdateHairMesh(const ADE::IDParameterTable& shapeParams,
                             const ADE::IDParameterTable& lastTargetShapeParams);
bool CheckNeedUpdateEyeOverlayShadow(const ADE::IDParameterTable& shapeParams,
                                     const ADE::IDParameterTable& lastTargetShapeParams);

} // namespace AModules::AvatarFaceShape
