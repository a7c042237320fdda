#pragma once

namespace test {

/// The face-shape state's commands, as the tests send them.
inline constexpr const char* kEnter = "MedicalBeautyState+Enter";
inline constexpr const char* kEditMode = "MedicalBeautyState+EnterParamEditMode";
inline constexpr const char* kSet = "MedicalBeautyState+SetFaceShapeParam";
inline constexpr const char* kReset = "MedicalBeautyState+ResetFaceShapeParam";
inline constexpr const char* kGet = "MedicalBeautyState+GetFaceShapeParams";

/// The chin's slot of the face-shape table.
inline constexpr int kChinSlot = 3;

} // namespace test
