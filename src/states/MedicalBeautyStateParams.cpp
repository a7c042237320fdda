#include "document/entities/IDParameterTable.h"
#include "shaping/Shapers.h"
#include "states/MedicalBeautyState.h"

namespace SdkApp {

using namespace AModules::AvatarFaceShape;

void MedicalBeautyState::ResetBlendShapeGroup(std::span<const int> blendShapeGroup) {
    if (!isBuilt())
        return;
    for (const int slot : blendShapeGroup) {
        if (slot >= 0 && slot < static_cast<int>(BlendShapeParam::Num))
            SetSliderValue(*_ShapeParams, static_cast<BlendShapeParam>(slot), 0);
    }
}

void MedicalBeautyState::ResetControlVertexShape(int regionIndex) {
    // The host's index reaches the native shaper unsigned: -1 must not become a region.
    if (!isBuilt() || regionIndex < 0 ||
        static_cast<std::uint32_t>(regionIndex) >= _ControlVertexShape->dataEntity()->subtractInfo.regionCount)
        return;
    _ControlVertexShape->ResetShapeParams(static_cast<std::uint32_t>(regionIndex));
    UpdateMesh(true);
}

void MedicalBeautyState::ResetCurveLineWithBlendShape(int lineIndex) {
    if (!isBuilt() || lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= curveLineWithBlendShapeDefs.size())
        return;
    for (const CurveLineWithBlendShapePoint& point :
         curveLineWithBlendShapeDefs[static_cast<std::size_t>(lineIndex)].points) {
        for (const BlendShapeParam slot : {point.xBlendShapeParam, point.yBlendShapeParam, point.zBlendShapeParam}) {
            if (slot != BlendShapeParam::Invalid)
                SetSliderValue(*_ShapeParams, slot, 0);
        }
    }
    UpdateMesh(false);
}

} // namespace SdkApp
