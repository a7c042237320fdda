#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace com::corvantad::qn {
class AvatarBodilyFormParam;
}

/// The body measurements. The values are the keys of the body-form message.
enum class EBodilyFormAdjustType : std::int32_t {
    EBFAT_None,
    EBFAT_HeadLength,
    EBFAT_SkullCircumference,
    EBFAT_NeckCircumference,
    EBFAT_ShoulderWidth,
    EBFAT_ChestCircumference,
    EBFAT_Bra,
    EBFAT_WaistCircumference,
    EBFAT_HipCircumference,
    EBFAT_ArmLength,
    EBFAT_ArmCircumference,
    EBFAT_LegLength,
    EBFAT_ThighCircumference,
    EBFAT_ShankCircumference,
    EBFAT_HandLength,
    EBFAT_Shoe,
    EBFAT_FootHeight,
    EBFAT_Num,
};

/// One avatar's height, weight and measurements. The document and the adjuster share it.
class AvatarBodilyFormParam {
public:
    /// Throws DuplicateKeyError when a part repeats. Any thread.
    static std::shared_ptr<AvatarBodilyFormParam> FromPB(const com::corvantad::qn::AvatarBodilyFormParam& param);

    /// In millimetres.
    void setHeight(int height) { m_height = height; }
    void setWeight(int weight) { m_weight = weight; }
    void setHeightAndWeight(int height, int weight) {
        m_height = height;
        m_weight = weight;
    }
    std::pair<int, int> getHeightAndWeight() const { return {m_height, m_weight}; }

    /// Null when the record has no such measurement.
    const int* find(EBodilyFormAdjustType type) const;
    int* find(EBodilyFormAdjustType type) { return const_cast<int*>(std::as_const(*this).find(type)); }

    float neckScale = 1;
    float skullScale = 1;
    /// In order of insertion, each type once. The bra and the shoe are in their stored forms.
    std::vector<std::pair<EBodilyFormAdjustType, int>> m_values;

private:
    int m_height = 0;
    int m_weight = 0;
};
