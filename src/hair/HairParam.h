#pragma once

#include "core/Json.h"
#include "core/Types.h"
#include "io/IVNSerialization.h"

#include <nlohmann/json.hpp>

/// The colour that the user gave a worn hair: two slider values, or a colour and further parameters for each of the
/// hair's two materials, the main one and the transparent ("T") one.
class HairParam final : public ABase::ObjectReference, public AIO::IVNSerialization {
public:
    enum class ColorSpace : std::int32_t { RGBA, HB };

    /// From black through the pure hue at 0.5 to a cold white. Both sliders run from 0 to 1.
    static Color32 CalculateColor(float hueSlider, float brightnessSlider);

    /// Switches to RGBA, with the default parameters for both materials. The colours stay.
    void Reset();
    void SetRGBAColor(const Color& rgba, Json params, const Color& tRgba, Json tParams);
    Color GetHairColor() const;

    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("hairpm__"); }
    std::uint32_t latestVersion() const override { return 2; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    ColorSpace colorSapce = ColorSpace::HB;
    float hue = 0.06f;
    float brightness = 0.5f;
    Color rgbaColor{1};
    /// Material parameters by name: numbers, or colours as "r,g,b,a". Null when there are none, which the getters of
    /// JsonValueUtil answer with their defaults.
    Json extraParams;
    Color matTRgbaColor{0.5764706f, 0.45882353f, 0.43137255f, 1};
    Json matTExtraParams;
};
